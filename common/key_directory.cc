/*
 * Adds new keys to the directory, the slow path behind the lookups that take no lock. An add takes
 * the mutex, looks again, makes room in the index, stores the key with its mask verdict in the
 * array and only then puts its number into the index. The number is the key's position in that
 * array, so a bigger index can be built from the array alone.
 */
#include "common/key_directory.h"

#include <new>
#include <utility>

#include "common/text.h"

namespace orven {

// slots must be a power of two, since hash & mask_ picks the slot; 256, doubled at each growth,
// stays one.
SharedIndex::SharedIndex(std::size_t slots)
    : slots_(std::make_unique<Slot[]>(slots)), mask_(slots - 1) {}

void SharedIndex::insert(std::uint32_t hash, const Prefix& key, std::uint32_t number) {
  std::size_t at = hash & mask_;
  while (slots_[at].tag.load(std::memory_order_relaxed) != 0) at = (at + 1) & mask_;
  Slot& slot = slots_[at];
  slot.first = key.first;
  slot.second = key.second;
  // The tag goes last, because readers take a nonzero tag as leave to read the two words. Number 5
  // with a whole key gives the low half 0x80000006; the + 1 keeps number 0 from looking like a
  // free slot.
  slot.tag.store(std::uint64_t{hash} << 32 | (number + 1) | (key.whole ? WHOLE : 0),
                 std::memory_order_release);
  ++used_;
}

KeyDirectory::KeyDirectory(const MaskInfo& area_masks, const MaskInfo& uplink_masks)
    : area_masks_(area_masks), uplink_masks_(uplink_masks) {
  for (std::atomic<SharedIndex*>* index : {&areas_index_, &uplinks_index_}) {
    indexes_.push_back(std::make_unique<SharedIndex>(256));
    index->store(indexes_.back().get(), std::memory_order_release);
  }
}

template <class KeyOf>
void KeyDirectory::make_room(std::atomic<SharedIndex*>& current, std::size_t count,
                             KeyOf key_of_number) {
  SharedIndex* index = current.load(std::memory_order_relaxed);
  if (index->has_room()) return;
  // Done before the new index is published: if push_back() failed after that, the index would be
  // freed while readers use it.
  if (indexes_.size() == indexes_.capacity()) indexes_.reserve(2 * indexes_.size());
  auto bigger = std::make_unique<SharedIndex>(2 * index->size());
  for (std::size_t n = 0; n < count; ++n) {
    const auto [hash, prefix] = key_of_number(n);
    bigger->insert(hash, prefix, static_cast<std::uint32_t>(n));
  }
  // Published only once it is filled. The old index stays in indexes_ for threads still probing
  // it.
  current.store(bigger.get(), std::memory_order_release);
  indexes_.push_back(std::move(bigger));
}

std::uint32_t KeyDirectory::add_area(const area_key& key, std::size_t tag_length,
                                     std::uint32_t hash) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Another thread may have added it meanwhile.
  const std::uint32_t found =
      areas_index_.load(std::memory_order_relaxed)
          ->find(hash, prefix_of(key), [&](std::uint32_t n) { return areas_[n].key.same(key); });
  if (found != SharedIndex::NOT_FOUND) return found;
  const std::size_t id = areas_.size();
  // Keeps number + 1 clear of bit 31, which is WHOLE in the tag.
  if (id >= (std::uint32_t{1} << 31) - 2) throw std::bad_alloc();
  make_room(areas_index_, id, [this](std::size_t n) {
    return std::pair{areas_[n].hash, prefix_of(areas_[n].key)};
  });
  KnownArea area;
  area.key = key;
  area.hash = hash;
  area.tag_length = static_cast<std::uint8_t>(tag_length);  // at most 40
  area.masked = area_masks() && !matches_any(area_masks_, area.tag_text());
  // Stored before the index names it, since a reader that finds the number may compare
  // areas_[n].key at once.
  areas_.push_back(area);
  areas_index_.load(std::memory_order_relaxed)
      ->insert(hash, prefix_of(key), static_cast<std::uint32_t>(id));
  return static_cast<std::uint32_t>(id);
}

std::uint32_t KeyDirectory::add_uplink(node_addr addr, std::uint32_t hash) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An address fits into the prefix whole, so a matching prefix settles it and the callback is not
  // asked.
  const std::uint32_t found = uplinks_index_.load(std::memory_order_relaxed)
                                  ->find(hash, prefix_of(addr), [](std::uint32_t) { return true; });
  if (found != SharedIndex::NOT_FOUND) return found;
  const std::size_t id = uplinks_.size();
  if (id >= (std::uint32_t{1} << 31) - 2) throw std::bad_alloc();
  make_room(uplinks_index_, id, [this](std::size_t n) {
    return std::pair{uplinks_[n].hash, prefix_of(uplinks_[n].addr)};
  });
  KnownUplink uplink;
  uplink.addr = addr;
  uplink.hash = hash;
  uplink.masked = uplink_masks() && !matches_any(uplink_masks_, format_addr(addr));
  uplinks_.push_back(uplink);
  uplinks_index_.load(std::memory_order_relaxed)
      ->insert(hash, prefix_of(addr), static_cast<std::uint32_t>(id));
  return static_cast<std::uint32_t>(id);
}

}  // namespace orven
