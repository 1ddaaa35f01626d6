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
  // What the open period has counted of a group. The counts lie in the
  // group's slot of the index, so that a record's lookup and its count
  // touch one cache line.
  struct Counts {
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
  };
  struct Found {
    group_id id;
    Counts& counts;  // valid until the next lookup
  };

  // The group of the tag field[0] to field[length - 1] (length at most
  // AREATAG_SIZE); a new one at its first appearance. The whole field is
  // read, in words: the bytes behind the tag do not count.
  Found area(const std::array<char, AREATAG_SIZE>& field, std::size_t length);
  Found uplink(node_addr addr);
  // The counts of the group numbered id.
  Counts& counts(group_id id) { return slots_[slot_of_[id]].counts; }

  std::size_t size() const { return names_.size(); }
  // The text of each group by id: the tag as stored, or the address as
  // format_addr writes it.
  const std::vector<std::string>& names() const { return names_; }
  std::vector<std::string> take_names() { return std::move(names_); }

 private:
  // A tag's words, or an address in the first word and zeros.
  using Key = std::array<std::uint64_t, AREATAG_SIZE / 8>;
  struct alignas(64) Slot {
    Key key{};
    std::uint32_t hash = 0;
    group_id id_plus_one = 0;  // 0: empty
    Counts counts;
  };
  static_assert(sizeof(Slot) == 64);

  // The group of key, else a new one whose name make() adds.
  template <class Make>
  Found find_or_add(const Key& key, std::uint32_t hash, Make make);
  void grow();

  std::vector<Slot> slots_;  // a power of two, at most half full
  std::vector<std::uint32_t> slot_of_;  // by id
  std::vector<std::string> names_;
};

}  // namespace orven
