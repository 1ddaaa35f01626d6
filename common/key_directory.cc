#include "common/key_directory.h"

#include <new>

#include "common/text.h"

namespace orven {

std::uint32_t KeyDirectory::area_id(const area_key& key, std::size_t tag_length,
                                    std::uint32_t hash) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::size_t at = area_index_.find(hash, [&](std::size_t p) { return areas_[p].key.same(key); });
  if (at != HashIndex::NOT_FOUND) return static_cast<std::uint32_t>(at);
  at = areas_.size();
  if (at >= KeyCache::MASKED) throw std::bad_alloc();
  KnownArea area;
  area.key = key;
  area.tag_length = static_cast<std::uint8_t>(tag_length);  // at most 40
  area.masked = area_masks() && !matches_any(area_masks_, area.tag_text());
  // Into the index first: a failure there leaves nothing behind (the
  // element past size() is never looked at).
  areas_.push_back(area);
  try {
    area_index_.insert(hash, at);
  } catch (...) {
    areas_.pop_back();
    throw;
  }
  return static_cast<std::uint32_t>(at);
}

std::uint32_t KeyDirectory::uplink_id(node_addr addr, std::uint32_t hash) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::size_t at =
      uplink_index_.find(hash, [&](std::size_t p) { return uplinks_[p].addr == addr; });
  if (at != HashIndex::NOT_FOUND) return static_cast<std::uint32_t>(at);
  at = uplinks_.size();
  if (at >= KeyCache::MASKED) throw std::bad_alloc();
  KnownUplink uplink;
  uplink.addr = addr;
  uplink.masked = uplink_masks() && !matches_any(uplink_masks_, format_addr(addr));
  uplinks_.push_back(uplink);
  try {
    uplink_index_.insert(hash, at);
  } catch (...) {
    uplinks_.pop_back();
    throw;
  }
  return static_cast<std::uint32_t>(at);
}

std::uint32_t KeyCache::learn_area(const area_key& key, std::size_t length, std::uint32_t hash) {
  std::uint32_t id = directory_.area_id(key, length, hash);
  if (directory_.area(id).masked) id |= MASKED;
  if (2 * (areas_used_ + 1) > areas_.size()) grow_areas();
  std::size_t at = hash & area_mask_;
  while (areas_[at].id_plus_one != 0) at = (at + 1) & area_mask_;
  areas_[at] = {key, id + 1};
  ++areas_used_;
  return id;
}

void KeyCache::grow_areas() {
  std::vector<AreaSlot> bigger(areas_.empty() ? 256 : 2 * areas_.size());
  const std::size_t mask = bigger.size() - 1;
  for (const AreaSlot& slot : areas_) {
    if (slot.id_plus_one == 0) continue;
    // The hash of a key does not depend on the length given, past the
    // key's own: its words after the text are NULs.
    std::size_t at = key_hash(slot.key, AREATAG_SIZE) & mask;
    while (bigger[at].id_plus_one != 0) at = (at + 1) & mask;
    bigger[at] = slot;
  }
  areas_.swap(bigger);
  area_mask_ = mask;
}

std::uint32_t KeyCache::learn_uplink(node_addr addr, std::uint32_t hash) {
  std::uint32_t id = directory_.uplink_id(addr, hash);
  if (directory_.uplink(id).masked) id |= MASKED;
  const std::size_t at = uplink_addrs_.size();
  try {
    uplink_addrs_.push_back(addr);
    uplink_ids_.push_back(id);
    uplink_index_.insert(hash, at);
  } catch (...) {
    uplink_addrs_.resize(at);
    uplink_ids_.resize(at);
    throw;
  }
  return id;
}

}  // namespace orven
