// The area and uplink tables: one entry per area and per uplink among the
// records selected since the table was last emptied, in the order in which
// they first appeared. An entry counts its group's files and bytes (64-bit:
// nothing wraps) and, outside total statistics mode, keeps the places of
// the group's files in the file, in file order: a listing reads them again
// when it is printed. Groups come by their numbers in a KeyDirectory, so a
// record's entry is found by one look into a vector.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/file_queue.h"
#include "common/group_keys.h"
#include "common/key_directory.h"
#include "common/stat_rec.h"

namespace orven {

// A record's place in the file: its index, from 0.
using record_index = std::uint64_t;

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
// own: only the listings and the no-traffic report look at it.
struct area_files {
  // The group's files, for the listings; empty in the other reports.
  file_queue<record_index> files;
  // The group's last file in file order, for the no-traffic report, which
  // needs nothing else of the queue.
  record_index last_file = 0;
};

// What an area entry keeps of the files it counts.
enum class Keep {
  nothing,     // total statistics: counts only
  every_file,  // the listings: the queue of files
  last_file,   // the no-traffic report: the last file
};

// One file in an uplink's queue, and its area: the tag, upper-cased, as the
// listing shows it.
struct file_rec_area {
  record_index index = 0;
  std::uint32_t area = 0;  // its number in the key directory
};

struct sorted_by_node : sorted_by_xxx {
  node_addr uplink;
  file_queue<file_rec_area> files;  // stays empty in total statistics mode
};

// Entries by the numbers of their groups: the place of each in its table's
// order of first appearance.
class GroupPlaces {
 public:
  static constexpr std::uint32_t NONE = UINT32_MAX;

  std::uint32_t of(std::uint32_t id) const { return id < places_.size() ? places_[id] : NONE; }
  // Gives id the next place; throws std::bad_alloc, unchanged then.
  std::uint32_t add(std::uint32_t id);
  std::size_t size() const { return ids_.size(); }
  void clear();

 private:
  std::vector<std::uint32_t> places_;  // NONE for the groups not in the table
  std::vector<std::uint32_t> ids_;     // in the order of first appearance
};

class AreaTable {
 public:
  // Counts a selected record of size bytes, the record numbered index in
  // the file, in the entry of area number id in keys (made at its first
  // appearance), keeping what keep says of the file. Throws std::bad_alloc
  // when memory runs out: an entry that could not be made is not stored,
  // and a file that could not be put is not counted.
  void add(std::uint32_t id, const KeyDirectory& keys, Keep keep, std::uint32_t size,
           record_index index) {
    ById& group = group_of(id, keys);
    if (keep != Keep::nothing) keep_file(keep, index, files_[group.place]);
    group.count += 1;
    group.total += size;
  }

  // As add(), for files records at once, the last of them numbered last,
  // where keep is not every_file.
  void add_total(std::uint32_t id, const KeyDirectory& keys, Keep keep, std::uint32_t files,
                 std::uint64_t bytes, record_index last) {
    ById& group = group_of(id, keys);
    if (keep == Keep::last_file) files_[group.place].last_file = last;
    group.count += files;
    group.total += bytes;
  }
  // True when area number id has an entry.
  bool contains(std::uint32_t id) const {
    return id < by_id_.size() && by_id_[id].generation == generation_;
  }

  std::size_t count() const { return order_.size(); }  // area_count
  // The entries in the order of first appearance. Valid until the next
  // add() or clear().
  std::vector<sorted_by_area>& entries() { return settled(); }
  const std::vector<sorted_by_area>& entries() const { return settled(); }
  // The files kept for entries()[k].
  area_files& files_of(std::size_t k) { return files_[k]; }
  const area_files& files_of(std::size_t k) const { return files_[k]; }
  // Releases every entry with its queue.
  void clear();

 private:
  struct ById {
    std::uint64_t count = 0;
    std::uint64_t total = 0;
    std::uint32_t generation = 0;  // the table's when the group has an entry
    std::uint32_t place = 0;       // its entry's
  };

  // The counts lie with the number, not with the entry: one look into
  // memory per record, and the entries get them when they are asked for.
  ById& group_of(std::uint32_t id, const KeyDirectory& keys) {
    if (!contains(id)) [[unlikely]]
      insert(id, keys.area(id));
    return by_id_[id];
  }
  // Out of the way of the lookup that every record makes, as is keep_file().
  [[gnu::noinline]] void insert(std::uint32_t id, const KnownArea& area);
  void keep_file(Keep keep, record_index index, area_files& kept) {
    if (keep == Keep::every_file) {
      kept.files.put(arena_, index);
    } else if (index >= kept.last_file) {  // a block's totals may have come first
      kept.last_file = index;
    }
  }
  // The entries with the counts so far.
  std::vector<sorted_by_area>& settled() const;

  std::vector<ById> by_id_;
  std::uint32_t generation_ = 1;                 // 0 is no table's
  std::vector<std::uint32_t> order_;             // the numbers, in the order of first appearance
  mutable std::vector<sorted_by_area> entries_;  // as many as order_
  std::vector<area_files> files_;                // as many as order_
  FileArena<record_index> arena_;
};

class UplinkTable {
 public:
  // As AreaTable::add(); keep_files puts the file into the queue, with
  // area, its area's number.
  void add(std::uint32_t id, const KeyDirectory& keys, bool keep_files, std::uint32_t size,
           record_index index, std::uint32_t area) {
    sorted_by_node& entry = entry_of(id, keys);
    if (keep_files) entry.files.put(arena_, index, area);
    entry.count += 1;
    entry.total += size;
  }

  // As add() without keeping files, for files records at once.
  void add_total(std::uint32_t id, const KeyDirectory& keys, std::uint32_t files,
                 std::uint64_t bytes) {
    sorted_by_node& entry = entry_of(id, keys);
    entry.count += files;
    entry.total += bytes;
  }
  // True when uplink number id has an entry.
  bool contains(std::uint32_t id) const { return places_.of(id) != GroupPlaces::NONE; }

  std::size_t count() const { return entries_.size(); }  // uplink_count
  std::vector<sorted_by_node>& entries() { return entries_; }
  const std::vector<sorted_by_node>& entries() const { return entries_; }
  void clear();

 private:
  sorted_by_node& entry_of(std::uint32_t id, const KeyDirectory& keys) {
    std::uint32_t place = places_.of(id);
    if (place == GroupPlaces::NONE) [[unlikely]]
      place = insert(id, keys.uplink(id).addr);
    return entries_[place];
  }
  [[gnu::noinline]] std::uint32_t insert(std::uint32_t id, node_addr uplink);

  GroupPlaces places_;
  std::vector<sorted_by_node> entries_;
  FileArena<file_rec_area> arena_;
};

}  // namespace orven
