// The area and uplink tables: one entry per area and per uplink among the
// records selected since the table was last emptied, in the order in which
// they first appeared. An entry counts its group's files and bytes (64-bit:
// nothing wraps) and, outside total statistics mode, keeps the places of
// the group's files in the file, in file order: a listing reads them again
// when it is printed. Groups come by their numbers in a KeyDirectory, by
// which a record's count is found (GroupCounts, common/group_count.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "common/file_queue.h"
#include "common/group_count.h"
#include "common/group_keys.h"
#include "common/key_directory.h"
#include "common/stat_rec.h"

namespace orven {

// What both kinds of entry count.
struct sorted_by_xxx {
  std::uint64_t count = 0;  // files added to the group
  std::uint64_t total = 0;  // sum of their sizes, bytes
};

// An area entry is small: the one look that each record makes into the
// table finds its counts in the processor's cache. The tag stays in the
// key directory.
struct sorted_by_area : sorted_by_xxx {
  const KnownArea* area = nullptr;  // its tag, upper-cased
  std::uint32_t place = 0;          // in the order of first appearance

  std::string_view tag_text() const { return area->tag_text(); }
  // The entry's place in the order of first appearance.
  std::size_t position() const { return place; }
};

// The rest of an area entry, kept at the same position in a vector of its
// own: only the listings look at it.
struct area_files {
  // The group's files, for the listings; empty in the other reports.
  file_queue files;
};

struct sorted_by_node : sorted_by_xxx {
  node_addr uplink;
  // Stays empty in total statistics mode. The listing shows each file's
  // area from its record, read again.
  file_queue files;
};

// Both tables count a record by count_record() (common/group_count.h), one
// by one or as part of a block's totals, into their GroupCounts: an entry
// is made, and keeps its files, at the same place as its group's count, and
// gets the count when the entries are asked for.
class AreaTable {
 public:
  // Counts a selected record of size bytes, the record numbered index in
  // the file, in the entry of area number id in keys (made at its first
  // appearance), and with keep_file puts the file into the entry's queue.
  // Throws std::bad_alloc when memory runs out: an entry that could not be
  // made is not stored, and a file that could not be put is not counted.
  void add(std::uint32_t id, const KeyDirectory& keys, bool keep_file, std::uint32_t size,
           record_index index) {
    if (!counts_.has(id)) [[unlikely]]
      insert(id, keys.area(id));
    GroupCount& group = counts_.entered(id);
    if (keep_file) files_[counts_.place_of(id)].files.put(arena_, index);
    count_record(group, size, index);
  }
  // As add() without keeping the files, for the records that each of totals
  // counts at once (a block's totals by area).
  void add_totals(std::span<const GroupTotal> totals, const KeyDirectory& keys) {
    counts_.add_totals(totals, [&](std::uint32_t id) { insert(id, keys.area(id)); });
  }
  // True when area number id has an entry.
  bool contains(std::uint32_t id) const { return counts_.has(id); }

  std::size_t count() const { return counts_.size(); }  // area_count
  // The entries in the order of first appearance. Valid until the next
  // add() or clear().
  std::vector<sorted_by_area>& entries() { return settled(); }
  const std::vector<sorted_by_area>& entries() const { return settled(); }
  // The files kept for entries()[k].
  area_files& files_of(std::size_t k) { return files_[k]; }
  const area_files& files_of(std::size_t k) const { return files_[k]; }
  // The last file in file order of entries()[k], for the no-traffic report.
  record_index last_file(std::size_t k) const { return counts_.in_order()[k].last; }
  // Releases every entry with its queue.
  void clear();
  // Hands the entries with their counts over into to, whose own entries
  // go (their room stays, for the table's next period), and empties the
  // table as clear() does.
  void move_entries_into(std::vector<sorted_by_area>& to);

 private:
  // Out of the way of the lookup that every record makes.
  [[gnu::noinline]] void insert(std::uint32_t id, const KnownArea& area);
  // The entries with the counts so far.
  std::vector<sorted_by_area>& settled() const;

  GroupCounts counts_;
  mutable std::vector<sorted_by_area> entries_;  // by place
  std::vector<area_files> files_;                // by place
  FileArena arena_;
};

class UplinkTable {
 public:
  // As AreaTable::add(); keep_files puts the file into the queue.
  void add(std::uint32_t id, const KeyDirectory& keys, bool keep_files, std::uint32_t size,
           record_index index) {
    if (!counts_.has(id)) [[unlikely]]
      insert(id, keys.uplink(id).addr);
    GroupCount& group = counts_.entered(id);
    if (keep_files) entries_[counts_.place_of(id)].files.put(arena_, index);
    count_record(group, size, index);
  }
  // As AreaTable::add_totals().
  void add_totals(std::span<const GroupTotal> totals, const KeyDirectory& keys) {
    counts_.add_totals(totals, [&](std::uint32_t id) { insert(id, keys.uplink(id).addr); });
  }
  // True when uplink number id has an entry.
  bool contains(std::uint32_t id) const { return counts_.has(id); }

  std::size_t count() const { return counts_.size(); }  // uplink_count
  // As AreaTable::entries().
  std::vector<sorted_by_node>& entries() { return settled(); }
  const std::vector<sorted_by_node>& entries() const { return settled(); }
  void clear();
  // As AreaTable::move_entries_into().
  void move_entries_into(std::vector<sorted_by_node>& to);

 private:
  [[gnu::noinline]] void insert(std::uint32_t id, node_addr uplink);
  std::vector<sorted_by_node>& settled() const;

  GroupCounts counts_;
  mutable std::vector<sorted_by_node> entries_;  // by place
  FileArena arena_;
};

}  // namespace orven
