// An open-addressing index from a key hash to positions in a table's entry
// vector. The entries stay where they are, in the order in which their keys
// first appeared; the index only finds them in O(1). Each slot keeps the
// 32-bit hash beside the position, so a lookup compares keys only on a full
// hash match and growing needs no access to the keys.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace orven {

class HashIndex {
 public:
  static constexpr std::size_t NOT_FOUND = static_cast<std::size_t>(-1);

  // The position p with this hash for which same(p) is true, or NOT_FOUND.
  template <class Same>
  std::size_t find(std::uint32_t hash, Same same) const {
    if (slots_.empty()) return NOT_FOUND;
    for (std::size_t k = hash & mask_;; k = (k + 1) & mask_) {
      const Slot& slot = slots_[k];
      if (slot.position_plus_one == 0) return NOT_FOUND;
      if (slot.hash == hash && same(slot.position_plus_one - 1u)) {
        return slot.position_plus_one - 1u;
      }
    }
  }

  // Records position under hash; the key must not be in the index yet.
  // Throws std::bad_alloc when the index cannot grow; it is unchanged then.
  void insert(std::uint32_t hash, std::size_t position) {
    if (position >= UINT32_MAX - 1) throw std::bad_alloc();
    if (4 * (used_ + 1) > slots_.size()) grow();
    place(slots_, mask_, {hash, static_cast<std::uint32_t>(position + 1)});
    ++used_;
  }

  std::size_t size() const { return used_; }

  // Empties the index. It keeps room for as many keys as it held, since the
  // next period of a report tends to bring as many; more room than that is
  // given back.
  void clear() {
    if (slots_.size() > slots_for(used_)) {
      std::vector<Slot>().swap(slots_);
      mask_ = 0;
    } else if (!slots_.empty()) {
      // All-zero bytes are empty slots (Slot is trivially copyable).
      std::memset(static_cast<void*>(slots_.data()), 0, slots_.size() * sizeof(Slot));
    }
    used_ = 0;
  }

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t position_plus_one = 0;  // 0: empty slot
  };

  // The number of slots for n keys.
  static std::size_t slots_for(std::size_t n) {
    std::size_t size = 64;
    while (size < 4 * n) size *= 2;
    return size;
  }

  static void place(std::vector<Slot>& slots, std::size_t mask, Slot entry) {
    std::size_t k = entry.hash & mask;
    while (slots[k].position_plus_one != 0) k = (k + 1) & mask;
    slots[k] = entry;
  }

  // Doubles the slots (64 at first) and re-places every entry. At most a
  // quarter of the slots are in use: nearly every lookup ends at its first
  // slot, which keeps the probe loop's branches predictable.
  void grow() {
    const std::size_t size = slots_.empty() ? 64 : 2 * slots_.size();
    std::vector<Slot> bigger(size);
    const std::size_t mask = size - 1;
    for (const Slot& slot : slots_) {
      if (slot.position_plus_one != 0) place(bigger, mask, slot);
    }
    slots_.swap(bigger);
    mask_ = mask;
  }

  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::size_t used_ = 0;
};

}  // namespace orven
