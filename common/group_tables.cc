/*
 * Keeps each group's count in counts_, its entry and, for areas, its file queue at one common
 * place. Adding a record updates counts_, not the entry's own count and total, which settled()
 * copies in when the entries are asked for or handed over. Emptying a table keeps a bounded amount
 * of room for the next period.
 */
#include "common/group_tables.h"

#include <algorithm>
#include <new>

namespace orven {
namespace {

// Empties entries, keeping their room for the next period unless it is far
// more than this period used.
template <class Entry>
void keep_room(std::vector<Entry>& entries) {
  // With 10 entries used, a capacity of up to 104 is kept. Beyond that the swap frees the memory,
  // which clear() would hold on to.
  if (entries.capacity() > 4 * entries.size() + 64) {
    std::vector<Entry>().swap(entries);
  } else {
    entries.clear();
  }
}

// Room for one more entry; nothing is changed when it cannot be had.
template <class Entry>
void reserve_one_more(std::vector<Entry>& entries) {
  if (entries.capacity() == entries.size()) entries.reserve(2 * entries.size() + 64);
}

}  // namespace

void AreaTable::insert(std::uint32_t id, const KnownArea& area) {
  // Room comes first: once counts_ has the id, neither emplace_back() below has to reallocate and
  // perhaps fail, which would leave the three out of step.
  reserve_one_more(entries_);
  reserve_one_more(files_);
  const std::uint32_t place = counts_.enter(id);
  sorted_by_area& entry = entries_.emplace_back();
  entry.area = &area;
  entry.place = place;
  files_.emplace_back();
}

std::vector<sorted_by_area>& AreaTable::settled() const {
  for (std::size_t place = 0; place < entries_.size(); ++place) {
    const GroupCount& counted = counts_.in_order()[place];
    entries_[place].count = counted.files;
    entries_[place].total = counted.bytes;
  }
  return entries_;
}

void AreaTable::clear() {
  counts_.clear_and_trim();
  keep_room(entries_);
  keep_room(files_);
  arena_.clear();
}

void AreaTable::move_entries_into(std::vector<sorted_by_area>& to) {
  settled();
  // From here clear() works on the vector that came from to, not on the entries handed over.
  entries_.swap(to);
  clear();
}

void UplinkTable::insert(std::uint32_t id, node_addr uplink) {
  reserve_one_more(entries_);
  counts_.enter(id);
  entries_.emplace_back().uplink = uplink;
}

std::vector<sorted_by_node>& UplinkTable::settled() const {
  for (std::size_t place = 0; place < entries_.size(); ++place) {
    const GroupCount& counted = counts_.in_order()[place];
    entries_[place].count = counted.files;
    entries_[place].total = counted.bytes;
  }
  return entries_;
}

void UplinkTable::clear() {
  counts_.clear_and_trim();
  keep_room(entries_);
  arena_.clear();
}

void UplinkTable::move_entries_into(std::vector<sorted_by_node>& to) {
  // Must come before clear(), which empties the counts that the entries still lack.
  settled();
  entries_.swap(to);
  clear();
}

}  // namespace orven
