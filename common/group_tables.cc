#include "common/group_tables.h"

#include <algorithm>
#include <new>

namespace orven {
namespace {

// Empties entries, keeping their room for the next period unless it is far
// more than this period used.
template <class Entry>
void keep_room(std::vector<Entry>& entries) {
  if (entries.capacity() > 4 * entries.size() + 64) {
    std::vector<Entry>().swap(entries);
  } else {
    entries.clear();
  }
}

}  // namespace

std::uint32_t GroupPlaces::add(std::uint32_t id) {
  const std::size_t place = ids_.size();
  if (place >= NONE) throw std::bad_alloc();
  if (id >= places_.size())
    places_.resize(std::max<std::size_t>(2 * places_.size(), id + 64), NONE);
  ids_.push_back(id);
  places_[id] = static_cast<std::uint32_t>(place);
  return static_cast<std::uint32_t>(place);
}

void GroupPlaces::clear() {
  for (const std::uint32_t id : ids_) places_[id] = NONE;
  keep_room(ids_);
}

void AreaTable::insert(std::uint32_t id, const KnownArea& area) {
  const std::size_t place = order_.size();
  if (place >= UINT32_MAX) throw std::bad_alloc();
  // Room first: nothing is changed when it cannot be had.
  if (id >= by_id_.size()) by_id_.resize(std::max<std::size_t>(2 * by_id_.size(), id + 64));
  if (order_.capacity() == place) order_.reserve(2 * place + 64);
  if (entries_.capacity() == place) entries_.reserve(2 * place + 64);
  if (files_.capacity() == place) files_.reserve(2 * place + 64);
  by_id_[id] = {0, 0, generation_, static_cast<std::uint32_t>(place)};
  order_.push_back(id);
  sorted_by_area& entry = entries_.emplace_back();
  entry.area = &area;
  entry.place = static_cast<std::uint32_t>(place);
  files_.emplace_back();
}

std::vector<sorted_by_area>& AreaTable::settled() const {
  for (std::size_t place = 0; place < order_.size(); ++place) {
    const ById& group = by_id_[order_[place]];
    entries_[place].count = group.count;
    entries_[place].total = group.total;
  }
  return entries_;
}

void AreaTable::clear() {
  // A new generation empties every group at once.
  if (++generation_ == 0) {
    for (ById& group : by_id_) group.generation = 0;
    generation_ = 1;
  }
  keep_room(order_);
  keep_room(entries_);
  keep_room(files_);
  arena_.clear();
}

std::uint32_t UplinkTable::insert(std::uint32_t id, node_addr uplink) {
  const std::size_t place = entries_.size();
  if (entries_.capacity() == place) entries_.reserve(2 * place + 64);
  places_.add(id);
  sorted_by_node& entry = entries_.emplace_back();
  entry.uplink = uplink;
  return static_cast<std::uint32_t>(place);
}

void UplinkTable::clear() {
  places_.clear();
  keep_room(entries_);
  arena_.clear();
}

}  // namespace orven
