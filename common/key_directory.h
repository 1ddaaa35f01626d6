// Numbers for the area tags and uplink addresses of a file, given out by the
// threads that decode its records, so that the work that must follow the
// file's order (on one thread) counts a group by its number and never looks
// at its key again. The numbers come in no particular order (whichever
// thread met a key first): reports order groups by their keys or by their
// first appearance in the file, never by number.
//
// Each area and uplink also carries the masks' verdict, taken once when its
// number is given: every record of a group gets the same one.
//
// All threads look their keys up in one index without a lock (a file has
// thousands of areas, and one copy of them is what each processor's cache
// can hold); only a key that is new takes the lock, to be added.
#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "common/group_keys.h"
#include "common/stat_rec.h"
#include "common/wild_match.h"

namespace orven {

struct KnownArea {
  area_key key;            // the upper-cased tag
  std::uint32_t hash = 0;  // key_hash()
  std::uint8_t tag_length = 0;
  bool masked = false;  // the area masks leave it out

  std::string_view tag_text() const {
    return {reinterpret_cast<const char*>(key.words), tag_length};
  }
};

struct KnownUplink {
  node_addr addr;
  std::uint32_t hash = 0;  // hash_of()
  bool masked = false;     // the uplink masks leave it out
};

// Elements that never move once made, in chunks of growing size, so that
// a thread can read an element that another has made while a third adds
// more.
template <class T>
class StableArray {
 public:
  const T& operator[](std::size_t k) const { return place(k); }
  std::size_t size() const { return size_; }

  // Throws std::bad_alloc when memory runs out; nothing changes then.
  void push_back(const T& value) {
    const std::size_t chunk = chunk_of(size_);
    if (!chunks_[chunk]) chunks_[chunk] = std::make_unique<T[]>(FIRST << chunk);
    place(size_) = value;
    ++size_;
  }

 private:
  static constexpr std::size_t FIRST = 256;  // chunk c holds FIRST << c elements
  static std::size_t chunk_of(std::size_t k) {
    return static_cast<std::size_t>(std::bit_width(k / FIRST + 1)) - 1;
  }
  T& place(std::size_t k) const {
    const std::size_t chunk = chunk_of(k);
    return chunks_[chunk][k - ((std::size_t{1} << chunk) - 1) * FIRST];
  }

  std::unique_ptr<T[]> chunks_[48];
  std::size_t size_ = 0;
};

// Slots of (hash, number + 1) that threads read without a lock while one
// thread at a time, under the directory's lock, fills free ones. A full
// index is not grown in place: a bigger one takes its place, and the old
// one stays readable (it holds fewer keys; a miss there goes to the lock).
// A slot holds the first two words of its key too, and whether they are
// the whole key (the rest is NULs): most keys are found without a look at
// the directory's own copy of them.
class SharedIndex {
 public:
  explicit SharedIndex(std::size_t slots);

  // The first words of a key, and whether they are all of it.
  struct Prefix {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    bool whole = true;
  };

  // The number of the key with this hash and prefix for which, unless the
  // prefix is the whole key, same(number) holds; or NOT_FOUND.
  static constexpr std::uint32_t NOT_FOUND = UINT32_MAX;
  template <class Same>
  std::uint32_t find(std::uint32_t hash, const Prefix& key, Same same) const {
    for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
      const Slot& slot = slots_[at];
      const std::uint64_t tag = slot.tag.load(std::memory_order_acquire);
      if (tag == 0) return NOT_FOUND;
      const bool whole = (tag & WHOLE) != 0;
      if (static_cast<std::uint32_t>(tag >> 32) == hash && slot.first == key.first &&
          slot.second == key.second && whole == key.whole) {
        const auto number = (static_cast<std::uint32_t>(tag) & ~WHOLE) - 1;
        if (whole || same(number)) return number;
      }
    }
  }
  void prefetch(std::uint32_t hash) const { __builtin_prefetch(&slots_[hash & mask_]); }

  // Under the lock: true when one more key leaves the index at most a
  // quarter full while it is small, at most half full when it is bigger.
  // A small index stays in the processor's cache, where what a lookup
  // costs is the guess of where its probes end: at half full, twice as
  // many of those guesses went wrong on even traffic over 2,000 areas, and
  // the totals on one processor were up to a tenth slower. A big one is
  // fetched from memory anyway, and twice its size would be memory that no
  // cache holds.
  bool has_room() const {
    const std::size_t slots = mask_ + 1;
    return (slots <= SPARSE_SLOTS ? 4 : 2) * (used_ + 1) <= slots;
  }
  std::size_t size() const { return mask_ + 1; }
  // Under the lock, with has_room(); number is below 2^31 - 1.
  void insert(std::uint32_t hash, const Prefix& key, std::uint32_t number);

 private:
  static constexpr std::uint32_t WHOLE = std::uint32_t{1} << 31;
  static constexpr std::size_t SPARSE_SLOTS = 16384;  // 384 KB
  struct Slot {
    // The hash, the number + 1 and WHOLE; 0 in a free slot. Released
    // after the words: a thread that sees it sees them.
    std::atomic<std::uint64_t> tag{0};
    std::uint64_t first = 0;
    std::uint64_t second = 0;
  };
  std::unique_ptr<Slot[]> slots_;
  std::size_t mask_;
  std::size_t used_ = 0;
};

// The index's prefix of an area key and of an uplink address.
inline SharedIndex::Prefix prefix_of(const area_key& key) {
  return {key.words[0], key.words[1], (key.words[2] | key.words[3] | key.words[4]) == 0};
}
inline SharedIndex::Prefix prefix_of(node_addr a) {
  return {addr_word(a), 0, true};
}

class KeyDirectory {
 public:
  // The masks must stay as they are while the directory is in use.
  KeyDirectory(const MaskInfo& area_masks, const MaskInfo& uplink_masks);
  KeyDirectory(const KeyDirectory&) = delete;
  KeyDirectory& operator=(const KeyDirectory&) = delete;

  // The number of the area of key (tag_length bytes of text, hash
  // key_hash()) or of the uplink (hash hash_of()), given now when new. Safe
  // on any thread; throws std::bad_alloc when memory runs out (or numbers).
  std::uint32_t area_id(const area_key& key, std::size_t tag_length, std::uint32_t hash) {
    const std::uint32_t id =
        areas_index_.load(std::memory_order_acquire)
            ->find(hash, prefix_of(key), [&](std::uint32_t n) { return areas_[n].key.same(key); });
    return id != SharedIndex::NOT_FOUND ? id : add_area(key, tag_length, hash);
  }
  std::uint32_t uplink_id(node_addr addr, std::uint32_t hash) {
    const std::uint32_t id = uplinks_index_.load(std::memory_order_acquire)
                                 ->find(hash, prefix_of(addr), [](std::uint32_t) { return true; });
    return id != SharedIndex::NOT_FOUND ? id : add_uplink(addr, hash);
  }
  // Has the processor fetch where the lookup of an area's hash begins.
  void prefetch_area(std::uint32_t hash) const {
    areas_index_.load(std::memory_order_acquire)->prefetch(hash);
  }

  // What a number stands for. The thread that asks must have learnt the
  // number from one that got it (through a lock or a thread's start).
  const KnownArea& area(std::uint32_t id) const { return areas_[id]; }
  const KnownUplink& uplink(std::uint32_t id) const { return uplinks_[id]; }

  bool area_masks() const { return area_masks_.mask_count != 0; }
  bool uplink_masks() const { return uplink_masks_.mask_count != 0; }

 private:
  [[gnu::noinline]] std::uint32_t add_area(const area_key& key, std::size_t tag_length,
                                           std::uint32_t hash);
  [[gnu::noinline]] std::uint32_t add_uplink(node_addr addr, std::uint32_t hash);
  // Room for one more key in the index at current, which indexes count
  // keys whose hashes and prefixes key_of_number() gives: a bigger index
  // where it is full.
  template <class KeyOf>
  void make_room(std::atomic<SharedIndex*>& current, std::size_t count, KeyOf key_of_number);

  const MaskInfo& area_masks_;
  const MaskInfo& uplink_masks_;
  std::mutex mutex_;  // adding keys
  StableArray<KnownArea> areas_;
  StableArray<KnownUplink> uplinks_;
  std::atomic<SharedIndex*> areas_index_{nullptr};
  std::atomic<SharedIndex*> uplinks_index_{nullptr};
  std::vector<std::unique_ptr<SharedIndex>> indexes_;  // every index made, for the readers
};

}  // namespace orven
