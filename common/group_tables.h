// The area and uplink tables: one entry per area and per uplink among the
// records selected since the table was last emptied, in the order in which
// they first appeared. An entry counts its group's files and bytes (64-bit:
// nothing wraps) and, outside total statistics mode, keeps the places of
// the group's files in the file, in file order: a listing reads them again
// when it is printed. Groups come by their numbers in a KeyDirectory, by
// which a record's count is found (GroupCounts, common/group_count.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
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

// A record's number as a listing's queue keeps it: in five bytes, which
// number the records of a file of 90 TB. In eight, the queues of both
// listings took 24 bytes a record, memory that the system clears before it
// hands it out, and that the listings read through again.
class queued_index {
 public:
  static constexpr record_index LIMIT = record_index{1} << 40;

  // The number index; throws std::bad_alloc from LIMIT on: such a file's
  // listing is one that the memory cannot hold.
  static queued_index of(record_index index) {
    if (index >= LIMIT) [[unlikely]]
      throw std::bad_alloc();
    queued_index q;
    store_u32(q.bytes_.data(), static_cast<std::uint32_t>(index));
    q.bytes_[4] = static_cast<std::uint8_t>(index >> 32);
    return q;
  }
  record_index value() const { return load_u32(bytes_.data()) | record_index{bytes_[4]} << 32; }

 private:
  std::array<std::uint8_t, 5> bytes_{};
};

// The rest of an area entry, kept at the same position in a vector of its
// own: only the listings look at it.
struct area_files {
  // The group's files, for the listings; empty in the other reports.
  file_queue<queued_index> files;
};

// One file in an uplink's queue, and its area: the tag, upper-cased, as the
// listing shows it. Nine bytes, without padding.
class file_rec_area {
 public:
  file_rec_area(queued_index index, std::uint32_t area) : index_(index) {
    store_u32(area_.data(), area);
  }
  record_index index() const { return index_.value(); }
  // Its number in the key directory.
  std::uint32_t area() const { return load_u32(area_.data()); }

 private:
  queued_index index_;
  std::array<std::uint8_t, 4> area_{};
};

struct sorted_by_node : sorted_by_xxx {
  node_addr uplink;
  file_queue<file_rec_area> files;  // stays empty in total statistics mode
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
    if (keep_file) files_[counts_.place_of(id)].files.put(arena_, queued_index::of(index));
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

 private:
  // Out of the way of the lookup that every record makes.
  [[gnu::noinline]] void insert(std::uint32_t id, const KnownArea& area);
  // The entries with the counts so far.
  std::vector<sorted_by_area>& settled() const;

  GroupCounts counts_;
  mutable std::vector<sorted_by_area> entries_;  // by place
  std::vector<area_files> files_;                // by place
  FileArena<queued_index> arena_;
};

class UplinkTable {
 public:
  // As AreaTable::add(); keep_files puts the file into the queue, with
  // area, its area's number.
  void add(std::uint32_t id, const KeyDirectory& keys, bool keep_files, std::uint32_t size,
           record_index index, std::uint32_t area) {
    if (!counts_.has(id)) [[unlikely]]
      insert(id, keys.uplink(id).addr);
    GroupCount& group = counts_.entered(id);
    if (keep_files) {
      entries_[counts_.place_of(id)].files.put(arena_, queued_index::of(index), area);
    }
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

 private:
  [[gnu::noinline]] void insert(std::uint32_t id, node_addr uplink);
  std::vector<sorted_by_node>& settled() const;

  GroupCounts counts_;
  mutable std::vector<sorted_by_node> entries_;  // by place
  FileArena<file_rec_area> arena_;
};

}  // namespace orven
