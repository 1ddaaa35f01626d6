/*
 * Grows the tables of GroupCounts before an entry is written, and forgets groups by moving to a
 * new generation instead of wiping the index.
 */
#include "common/group_count.h"

#include <new>

namespace orven {

void GroupCounts::make_room(std::uint32_t id) {
  if (counts_.size() >= UINT32_MAX) throw std::bad_alloc();
  if (id >= places_.size()) places_.resize(std::max<std::size_t>(2 * places_.size(), id + 64));
  // Should this throw, places just added hold generation 0, which has() never matches.
  if (counts_.capacity() == counts_.size()) counts_.reserve(2 * counts_.size() + 64);
}

void GroupCounts::forget_places() {
  // A new generation forgets every group at once.
  if (++generation_ == 0) {
    // After the wrap, old stamps could match again.
    for (Place& place : places_) place.generation = 0;
    generation_ = 1;
  }
}

void GroupCounts::clear() {
  forget_places();
  counts_.clear();
}

void GroupCounts::clear_and_trim() {
  // Measured before clear() empties the counts: 10 groups keep room for up to 104.
  if (counts_.capacity() > 4 * counts_.size() + 64) std::vector<GroupTotal>().swap(counts_);
  clear();
}

}  // namespace orven
