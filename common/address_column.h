// The uplink column of a listing ("%-16s" of zone:net/node[.point]), kept
// for the addresses met lately: a listing's lines name a few uplinks over
// and over, and copying a column's bytes is cheaper than formatting them
// again. The columns are kept in a small table by a hash of the address,
// not as the last one alone: where the lines take turns between uplinks,
// the column was formatted again for nearly every line, and read back at
// once from the stores that had just written it, which the processor
// cannot forward.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "common/stat_rec.h"
#include "common/text.h"

namespace orven {

class AddressColumn {
 public:
  static constexpr std::size_t WIDTH = 16;
  static constexpr std::size_t COPIED = 24;  // more than "65535:65535/65535.65535"

  // Writes addr's column at p (room for COPIED bytes) and returns its end.
  char* write(char* p, node_addr addr) {
    const std::uint64_t key = addr_word(addr);
    const std::size_t at = (key * 0x9E3779B97F4A7C15ULL) >> (64 - INDEX_BITS);
    std::uint8_t& length = table_->lengths[at];
    Entry& e = table_->entries[at];
    if (length != 0 && e.key == key) {
      std::memcpy(p, e.text, COPIED);
      return p + length;
    }
    // Formatted where it goes, and kept from there: the line goes on
    // while the copy waits for the stores.
    char* end = write_addr_left(p, addr, WIDTH);
    e.key = key;
    length = static_cast<std::uint8_t>(end - p);
    std::memcpy(e.text, p, COPIED);
    return end;
  }

 private:
  static constexpr unsigned INDEX_BITS = 11;

  static constexpr std::size_t ENTRIES = std::size_t{1} << INDEX_BITS;

  // 32 bytes: an entry never spans two cache lines. The column is
  // formatted in the line, where there is room past it, and only copied
  // here.
  struct Entry {
    std::uint64_t key;
    char text[COPIED];
  };
  // Only the lengths are set at first, a listing makes a table for each of
  // its pieces; an entry is written when it is first used. Not on the
  // stack, 66 KB: a thread's stack may be as small as the stack limit
  // (ulimit -s) makes it.
  struct Table {
    std::array<std::uint8_t, ENTRIES> lengths{};  // 0: none yet
    std::array<Entry, ENTRIES> entries;
  };
  const std::unique_ptr<Table> table_{new Table};  // throws std::bad_alloc
};

}  // namespace orven
