#include "plot/group_index.h"

#include <algorithm>
#include <new>

#include "common/text.h"

namespace orven {

GroupIndex::Found GroupIndex::add(std::uint32_t key) {
  const std::size_t id = names_.size();
  if (id >= NONE) throw std::bad_alloc();
  // Room first, and the name made before anything is stored: a failure
  // leaves no group half made.
  if (key >= entries_.size()) {
    entries_.resize(std::max<std::size_t>(2 * entries_.size(), key + std::size_t{64}));
  }
  if (names_.size() == names_.capacity()) names_.reserve(2 * id + 16);
  if (keys_of_.size() == keys_of_.capacity()) keys_of_.reserve(2 * id + 16);
  std::string name = group_by_ == GroupBy::area
                         ? std::string(keys_.area(key).tag_text())
                         : std::string(format_addr(keys_.uplink(key).addr).view());
  names_.push_back(std::move(name));
  keys_of_.push_back(key);
  Entry& entry = entries_[key];
  entry.id = static_cast<group_id>(id);
  return {entry.id, entry.counts, entry.latest};
}

}  // namespace orven
