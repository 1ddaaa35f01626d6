// The groups of a run, numbered in the order of their first selected
// record: area tags (upper-cased, compared byte for byte up to the NUL) or
// uplink addresses (all four numbers).
//
// Every record looks its group up. Areas are found in the analyser's own
// area table, so that the chart groups exactly as the analyser does and as
// fast; uplinks in a flat open-addressing table of their packed addresses.
// A known group costs no allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/group_tables.h"
#include "common/stat_rec.h"

namespace orven {

using group_id = std::uint32_t;

class GroupIndex {
 public:
  // What the open period has counted of a group.
  struct Counts {
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
  };
  struct Found {
    group_id id;
    Counts& counts;  // valid until the next lookup
  };

  // The group of rec's (upper-cased) tag of tag_length bytes; a new one at
  // its first appearance. Throws std::bad_alloc when memory runs out (the
  // run ends then: the index is not used again).
  Found area(const stat_rec& rec, std::size_t tag_length) {
    reserve_one();
    const group_id id = areas_.add(rec, Keep::nothing, tag_length);
    if (id == names_.size()) [[unlikely]] {
      add_area_name(rec, tag_length);
    }
    return {id, counts_[id]};
  }
  Found uplink(node_addr addr);
  // The counts of the group numbered id.
  Counts& counts(group_id id) { return counts_[id]; }

  std::size_t size() const { return names_.size(); }
  // The text of each group by id: the tag as stored, or the address as
  // format_addr writes it.
  const std::vector<std::string>& names() const { return names_; }
  std::vector<std::string> take_names() { return std::move(names_); }

 private:
  struct Slot {
    std::uint64_t key = 0;     // the address, packed
    group_id id_plus_one = 0;  // 0: empty
  };
  // Room for one more group, so that making it cannot fail half-way. Every
  // area lookup asks: the check stays inline, the growth out of the way.
  void reserve_one() {
    if (names_.size() == names_.capacity() || counts_.size() == counts_.capacity()) {
      make_room();
    }
  }
  [[gnu::noinline]] void make_room();
  [[gnu::noinline]] void add_area_name(const stat_rec& rec, std::size_t tag_length);
  void grow();

  AreaTable areas_;          // area groups: entry k is group k
  std::vector<Slot> slots_;  // uplink groups: a power of two, at most half full
  std::vector<std::string> names_;
  std::vector<Counts> counts_;  // by id
};

}  // namespace orven
