#include "plot/group_index.h"

#include <string_view>

#include "common/text.h"

namespace orven {
namespace {

std::uint64_t mixed(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53u;
  return h ^ (h >> 33);
}

std::uint64_t uplink_key(node_addr addr) {
  return (std::uint64_t{addr.zone} << 48) | (std::uint64_t{addr.net} << 32) |
         (std::uint64_t{addr.node} << 16) | addr.point;
}

}  // namespace

void GroupIndex::make_room() {
  if (names_.size() == names_.capacity()) names_.reserve(2 * names_.size() + 16);
  if (counts_.size() == counts_.capacity()) counts_.reserve(2 * counts_.size() + 16);
}

void GroupIndex::add_area_name(const stat_rec& rec, std::size_t tag_length) {
  names_.emplace_back(rec.areatag.data(), tag_length);
  counts_.emplace_back();
}

GroupIndex::Found GroupIndex::uplink(node_addr addr) {
  const std::uint64_t key = uplink_key(addr);
  if (2 * (names_.size() + 1) > slots_.size()) grow();
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t k = mixed(key) & mask;; k = (k + 1) & mask) {
    Slot& slot = slots_[k];
    if (slot.id_plus_one == 0) {
      reserve_one();
      const auto id = static_cast<group_id>(names_.size());
      names_.emplace_back(format_addr(addr).view());
      counts_.emplace_back();
      slot = {key, id + 1};
      return {id, counts_[id]};
    }
    if (slot.key == key) return {slot.id_plus_one - 1, counts_[slot.id_plus_one - 1]};
  }
}

void GroupIndex::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : 2 * old.size(), Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.id_plus_one == 0) continue;
    std::size_t k = mixed(slot.key) & mask;
    while (slots_[k].id_plus_one != 0) k = (k + 1) & mask;
    slots_[k] = slot;
  }
}

}  // namespace orven
