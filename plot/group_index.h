// The groups of a run, numbered in the order of their first selected
// record: area tags (upper-cased) or uplink addresses, as the key
// directory numbers them. The directory's numbers follow whichever thread
// met a key first, so the chart numbers the groups again: its order, and
// with it the order of the series, must not depend on the threads.
//
// Every selected record looks its group up: one look into a vector. A
// known group costs no allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "common/key_directory.h"
#include "plot/calendar.h"
#include "plot/options.h"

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
    Counts& counts;     // valid until the next lookup
    civil_day& latest;  // of the days counted in counts
  };

  // Groups by the kind of key that group_by names, as keys numbers them.
  GroupIndex(const KeyDirectory& keys, GroupBy group_by) : keys_(keys), group_by_(group_by) {}

  // The group of the key numbered key in the directory; a new one at its
  // first appearance. Throws std::bad_alloc when memory runs out (the run
  // ends then: the index is not used again).
  Found find(std::uint32_t key) {
    if (key < entries_.size()) [[likely]] {
      Entry& entry = entries_[key];
      if (entry.id != NONE) return {entry.id, entry.counts, entry.latest};
    }
    return add(key);
  }
  // Asks for what find(key) will read.
  void fetch(std::uint32_t key) const {
    if (key < entries_.size()) __builtin_prefetch(&entries_[key]);
  }
  // True when the key numbered key has its group.
  bool known(std::uint32_t key) const { return key < entries_.size() && entries_[key].id != NONE; }
  // The counts of the group numbered id, and the latest day they hold.
  const Counts& counts(group_id id) const { return entries_[keys_of_[id]].counts; }
  civil_day latest(group_id id) const { return entries_[keys_of_[id]].latest; }
  // Empties the counts of the group numbered id.
  void clear(group_id id) {
    Entry& entry = entries_[keys_of_[id]];
    entry.counts = {};
    entry.latest = std::numeric_limits<civil_day>::min();
  }

  std::size_t size() const { return names_.size(); }
  // The text of each group by id, handed over: the upper-cased tag, or the
  // address as format_addr writes it.
  std::vector<std::string> take_names() { return std::move(names_); }

 private:
  static constexpr group_id NONE = UINT32_MAX;

  [[gnu::noinline]] Found add(std::uint32_t key);

  // A key's group and counts side by side: a record's lookup reads one place.
  struct Entry {
    Counts counts;
    civil_day latest = std::numeric_limits<civil_day>::min();
    group_id id = NONE;  // NONE: not met here
  };

  const KeyDirectory& keys_;
  const GroupBy group_by_;
  std::vector<Entry> entries_;          // by the directory's number
  std::vector<std::uint32_t> keys_of_;  // by id: the directory's number
  std::vector<std::string> names_;      // by id
};

}  // namespace orven
