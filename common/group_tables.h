// The area and uplink tables: one entry per area tag and per uplink address
// among the records selected since the table was last emptied, in the order
// in which their keys first appeared. An entry counts its group's files and
// bytes (64-bit: nothing wraps) and, outside total statistics mode, keeps the
// group's files in file order. There is no capacity limit: the uplink
// entries grow in a vector that a hash index leads into, the area entries
// (thousands of them, looked up by every record) lie in the slots of an
// open-addressing table of their own; both find a record's entry in O(1).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/field_words.h"
#include "common/file_queue.h"
#include "common/hash_index.h"
#include "common/stat_rec.h"

namespace orven {

// What both kinds of entry count.
struct sorted_by_xxx {
  std::uint64_t count = 0;  // files added to the group
  std::uint64_t total = 0;  // sum of their sizes, bytes
};

// One file in an area's queue.
struct file_rec_node {
  node_addr uplink;
  rec_date received;
  std::uint32_t size = 0;
  std::array<char, FILE_NAME_SIZE> file_name{};
};

// One file in an uplink's queue. Its area is named by a number (see
// UplinkTable): the 40 bytes of the tag are kept once per table, not once
// per file.
struct file_rec_area {
  std::uint32_t size = 0;
  std::uint32_t area = 0;  // its tag: UplinkTable::area_tag()
  rec_date received;
  std::array<char, FILE_NAME_SIZE> file_name{};
};

// The key of an area: the upper-cased tag's text followed by NULs to the
// field's width (a tag of 40 characters has none), as whole words.
inline constexpr std::size_t AREA_KEY_WORDS = AREATAG_SIZE / 8;
struct area_key {
  std::uint64_t words[AREA_KEY_WORDS] = {};

  bool same(const area_key& other) const {
    for (std::size_t w = 0; w < AREA_KEY_WORDS; ++w) {
      if (words[w] != other.words[w]) return false;
    }
    return true;
  }
};

// The part of an area entry that every record's lookup and count touch: the
// counts and the key, in one cache line of their own. The table keeps
// these in its open-addressing slots themselves, so that a lookup reads one
// line (not an index slot first and then the entry).
struct alignas(64) sorted_by_area : sorted_by_xxx {
  area_key key;  // the area tag, upper-cased
  // The entry's place in the order of first appearance, plus one; 0 in a
  // free slot of the table.
  std::uint32_t position_plus_one = 0;
  std::uint16_t hash_tag = 0;   // 16 bits of the key's hash: most other keys differ here
  std::uint8_t tag_length = 0;  // of the key's text

  std::string_view tag_text() const {
    return {reinterpret_cast<const char*>(key.words), tag_length};
  }
  // The entry's place in the order of first appearance.
  std::size_t position() const { return position_plus_one - 1u; }
};
static_assert(sizeof(sorted_by_area) == 64);

// The entries of an area table in the order in which their keys first
// appeared: a view of the table's slots through its list of them.
template <class Entry>
class AreaEntries {
 public:
  AreaEntries(Entry* slots, const std::vector<std::uint32_t>& order)
      : slots_(slots), order_(&order) {}

  std::size_t size() const { return order_->size(); }
  Entry& operator[](std::size_t k) const { return slots_[(*order_)[k]]; }

  class iterator {
   public:
    iterator(const AreaEntries* list, std::size_t k) : list_(list), k_(k) {}
    Entry& operator*() const { return (*list_)[k_]; }
    iterator& operator++() {
      ++k_;
      return *this;
    }
    bool operator==(const iterator& other) const { return k_ == other.k_; }

   private:
    const AreaEntries* list_;
    std::size_t k_;
  };
  iterator begin() const { return {this, 0}; }
  iterator end() const { return {this, size()}; }

 private:
  Entry* slots_;
  const std::vector<std::uint32_t>* order_;
};

// The rest of an area entry, kept at the same position in a vector of its
// own: only the listings and the no-traffic report look at it.
struct area_files {
  // The group's files, for the listings; empty in the other reports.
  file_queue<file_rec_node> files;
  // The group's last file in file order, for the no-traffic report, which
  // needs nothing else of the queue.
  file_rec_node last_file;
};

// What an area entry keeps of the files it counts.
enum class Keep {
  nothing,     // total statistics: counts only
  every_file,  // the listings: the queue of files
  last_file,   // the no-traffic report: the last file
};

struct sorted_by_node : sorted_by_xxx {
  node_addr uplink;
  file_queue<file_rec_area> files;  // stays empty in total statistics mode
};

class AreaTable {
 public:
  // Finds or creates the entry of the record's (upper-cased) tag, of
  // tag_length bytes (areatag_length()), and counts the record in it,
  // keeping what keep says of the file. Throws std::bad_alloc when memory
  // runs out: an entry that could not be made is not stored, and a file
  // that could not be put is not counted. Returns the entry's place in the
  // order of first appearance.
  std::uint32_t add(const stat_rec& rec, Keep keep, std::size_t tag_length);

  std::size_t count() const { return order_.size(); }  // area_count
  // The entries in the order of first appearance. Valid until the next
  // add() or clear().
  AreaEntries<sorted_by_area> entries() { return {slots_.data(), order_}; }
  AreaEntries<const sorted_by_area> entries() const { return {slots_.data(), order_}; }
  // The files kept for entries()[k].
  area_files& files_of(std::size_t k) { return files_[k]; }
  const area_files& files_of(std::size_t k) const { return files_[k]; }
  // Releases every entry with its queue.
  void clear();

 private:
  // The new entry of key in the free slot at, or after growing the slots.
  // Out of the way of the lookup that every record makes, as is keep_file().
  [[gnu::noinline]] sorted_by_area& insert(std::size_t at, const area_key& key,
                                           std::size_t tag_length, std::uint32_t hash);
  [[gnu::noinline]] void keep_file(const stat_rec& rec, Keep keep, area_files& kept);
  // Doubles the slots (64 at first) and places every entry again.
  void grow();

  std::vector<sorted_by_area> slots_;  // a power of two of them, at most half in use
  std::size_t mask_ = 0;               // slots_.size() - 1
  std::vector<std::uint32_t> order_;   // the slot of each entry, in first appearance
  std::vector<area_files> files_;      // as many as order_
  FileArena<file_rec_node> arena_;
};

// The distinct area tags of the files an uplink table keeps, each once, by
// number in the order of first appearance.
class TagDictionary {
 public:
  // The number of the record's (upper-cased) tag of tag_length bytes,
  // added when new. Throws std::bad_alloc when memory runs out; the
  // dictionary is unchanged then.
  std::uint32_t number_of(const stat_rec& rec, std::size_t tag_length);
  // The text of the tag numbered number.
  std::string_view tag(std::uint32_t number) const {
    return {reinterpret_cast<const char*>(keys_[number].words), lengths_[number]};
  }
  void clear();

 private:
  std::vector<area_key> keys_;
  std::vector<std::uint8_t> lengths_;  // of each key's text
  HashIndex index_;
};

// A queued file names its area by number: in the table's own tag
// dictionary, or, when the same records go to an area table as well (both
// listings), by the area's entry there, so that the tag is looked up once.
class UplinkTable {
 public:
  // As AreaTable::add(); keep_files puts a copy of the file into the queue.
  void add(const stat_rec& rec, bool keep_files, std::size_t tag_length);
  // Puts a copy of the file into the queue, its area named by area, its
  // entry in areas (AreaTable::add()'s result for the same record). Every
  // file of the table is added so, from one area table, until clear().
  void add(const stat_rec& rec, const AreaTable& areas, std::uint32_t area);

  std::size_t count() const { return entries_.size(); }  // uplink_count
  std::vector<sorted_by_node>& entries() { return entries_; }
  const std::vector<sorted_by_node>& entries() const { return entries_; }
  // The upper-cased tag of a queued file's area.
  std::string_view area_tag(const file_rec_area& file) const {
    return areas_ != nullptr ? areas_->entries()[file.area].tag_text() : tags_.tag(file.area);
  }
  void clear();

 private:
  // Finds or creates the entry of the record's uplink and counts the record
  // in it, queueing the file with area as its area's number when keep_files.
  void count_record(const stat_rec& rec, bool keep_files, std::uint32_t area);

  std::vector<sorted_by_node> entries_;
  HashIndex index_;
  FileArena<file_rec_area> arena_;
  TagDictionary tags_;
  const AreaTable* areas_ = nullptr;  // names the areas instead of tags_
};

}  // namespace orven
