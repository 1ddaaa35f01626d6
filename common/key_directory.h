// Numbers for the area tags and uplink addresses of a file, given out by the
// threads that decode its records, so that the work that must follow the
// file's order (on one thread) counts a group by its number and never looks
// at its key again. The numbers come in no particular order (whichever
// thread met a key first): reports order groups by their keys or by their
// first appearance in the file, never by number.
//
// Each area and uplink also carries the masks' verdict, taken once when its
// number is given: every record of a group gets the same one.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "common/field_words.h"
#include "common/group_keys.h"
#include "common/hash_index.h"
#include "common/stat_rec.h"
#include "common/wild_match.h"

namespace orven {

struct KnownArea {
  area_key key;  // the upper-cased tag
  std::uint8_t tag_length = 0;
  bool masked = false;  // the area masks leave it out

  std::string_view tag_text() const {
    return {reinterpret_cast<const char*>(key.words), tag_length};
  }
};

struct KnownUplink {
  node_addr addr;
  bool masked = false;  // the uplink masks leave it out
};

// Elements that never move once made, in chunks of growing size, so that
// a thread can read an element that another has made while a third adds
// more.
template <class T>
class StableArray {
 public:
  const T& operator[](std::size_t k) const { return place(k); }
  T& operator[](std::size_t k) { return place(k); }
  std::size_t size() const { return size_; }

  // Throws std::bad_alloc when memory runs out; nothing changes then.
  T& push_back(const T& value) {
    const std::size_t chunk = chunk_of(size_);
    if (!chunks_[chunk]) chunks_[chunk] = std::make_unique<T[]>(FIRST << chunk);
    T& slot = place(size_);
    slot = value;
    ++size_;
    return slot;
  }
  void pop_back() { --size_; }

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

class KeyDirectory {
 public:
  // The masks must stay as they are while the directory is in use.
  KeyDirectory(const MaskInfo& area_masks, const MaskInfo& uplink_masks)
      : area_masks_(area_masks), uplink_masks_(uplink_masks) {}
  KeyDirectory(const KeyDirectory&) = delete;
  KeyDirectory& operator=(const KeyDirectory&) = delete;

  // The number of the area of key (tag_length bytes of text, hash
  // key_hash()) or of the uplink, given now when new: below 2^31. Safe on
  // any thread; throws std::bad_alloc when memory runs out.
  std::uint32_t area_id(const area_key& key, std::size_t tag_length, std::uint32_t hash);
  std::uint32_t uplink_id(node_addr addr, std::uint32_t hash);

  // What a number stands for. The thread that asks must have learnt the
  // number from one that got it (through a lock or a thread's start).
  const KnownArea& area(std::uint32_t id) const { return areas_[id]; }
  const KnownUplink& uplink(std::uint32_t id) const { return uplinks_[id]; }

  bool area_masks() const { return area_masks_.mask_count != 0; }
  bool uplink_masks() const { return uplink_masks_.mask_count != 0; }

 private:
  const MaskInfo& area_masks_;
  const MaskInfo& uplink_masks_;
  std::mutex mutex_;
  StableArray<KnownArea> areas_;
  HashIndex area_index_;
  StableArray<KnownUplink> uplinks_;
  HashIndex uplink_index_;
};

// A thread's own memory of the directory's answers: a record's group is
// found here without a lock, except the first time the thread meets it.
// Its answers carry the masks' verdict in their top bit.
//
// A slot holds an area's whole key beside its answer, so that a lookup
// reads one cache line.
class KeyCache {
 public:
  static constexpr std::uint32_t MASKED = std::uint32_t{1} << 31;

  explicit KeyCache(KeyDirectory& directory) : directory_(directory) {}

  // The area of key (tag_length bytes of text, hash key_hash()).
  std::uint32_t area_id(const area_key& key, std::size_t tag_length, std::uint32_t hash) {
    if (!areas_.empty()) {
      for (std::size_t at = hash & area_mask_;; at = (at + 1) & area_mask_) {
        const AreaSlot& slot = areas_[at];
        if (slot.id_plus_one == 0) break;
        if (slot.key.same(key)) return slot.id_plus_one - 1;
      }
    }
    return learn_area(key, tag_length, hash);
  }
  // Asks the processor to fetch the slot where a lookup of hash begins:
  // the slots of thousands of areas are more than its nearest caches hold,
  // and a lookup that finds its slot there costs a fraction of one that
  // waits for it.
  void prefetch_area(std::uint32_t hash) const {
    if (!areas_.empty()) __builtin_prefetch(&areas_[hash & area_mask_]);
  }
  std::uint32_t uplink_id(node_addr addr, std::uint32_t hash) {
    const std::size_t at =
        uplink_index_.find(hash, [&](std::size_t p) { return uplink_addrs_[p] == addr; });
    if (at != HashIndex::NOT_FOUND) return uplink_ids_[at];
    return learn_uplink(addr, hash);
  }

 private:
  struct AreaSlot {
    area_key key;
    std::uint32_t id_plus_one = 0;  // with the verdict; 0: a free slot
  };

  [[gnu::noinline]] std::uint32_t learn_area(const area_key& key, std::size_t length,
                                             std::uint32_t hash);
  [[gnu::noinline]] std::uint32_t learn_uplink(node_addr addr, std::uint32_t hash);
  void grow_areas();

  KeyDirectory& directory_;
  std::vector<AreaSlot> areas_;  // a power of two of them, at most half in use
  std::size_t area_mask_ = 0;
  std::size_t areas_used_ = 0;
  HashIndex uplink_index_;
  std::vector<node_addr> uplink_addrs_;
  std::vector<std::uint32_t> uplink_ids_;
};

}  // namespace orven
