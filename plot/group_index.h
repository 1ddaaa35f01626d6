// The groups of a run, numbered in the order of their first selected
// record: area tags (upper-cased, compared byte for byte up to the NUL, as
// the analyser's tables compare them) or uplink addresses (all four numbers).
//
// Every record looks its group up, so the index is a flat open-addressing
// table whose slots hold the groups' keys themselves, and a tag's key is the
// tag zero-padded to the field's 40 bytes, taken from the field in five
// words: a lookup of a known group costs five word operations for the hash
// and, mostly, one slot read and one comparison of five words, and
// allocates nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/stat_rec.h"

namespace orven {

using group_id = std::uint32_t;

class GroupIndex {
 public:
  // The id of the tag field[0] to field[length - 1] (length at most
  // AREATAG_SIZE); a new one at its first appearance. The whole field is
  // read, in words: the bytes behind the tag do not count.
  group_id area(const std::array<char, AREATAG_SIZE>& field, std::size_t length);
  group_id uplink(node_addr addr);

  std::size_t size() const { return names_.size(); }
  // The text of each group by id: the tag as stored, or the address as
  // format_addr writes it.
  const std::vector<std::string>& names() const { return names_; }
  std::vector<std::string> take_names() { return std::move(names_); }

 private:
  // A tag's words, or an address in the first word and zeros.
  using Key = std::array<std::uint64_t, AREATAG_SIZE / 8>;
  struct Slot {
    Key key{};
    std::uint32_t hash = 0;
    group_id id_plus_one = 0;  // 0: empty
  };

  // The id of key, else a new id whose name make() adds.
  template <class Make>
  group_id find_or_add(const Key& key, std::uint32_t hash, Make make);
  void grow();

  std::vector<Slot> slots_;  // a power of two, at most half full
  std::vector<std::string> names_;
};

}  // namespace orven
