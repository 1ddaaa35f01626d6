#include "plot/group_index.h"

#include "analyser/text.h"

namespace orven {

group_id GroupIndex::add(std::string name) {
  const auto id = static_cast<group_id>(names_.size());
  names_.push_back(std::move(name));
  return id;
}

group_id GroupIndex::area(std::string_view tag) {
  if (auto it = areas_.find(tag); it != areas_.end()) return it->second;
  const group_id id = add(std::string(tag));
  areas_.emplace(std::string(tag), id);
  return id;
}

group_id GroupIndex::uplink(node_addr addr) {
  const std::uint64_t key = (std::uint64_t{addr.zone} << 48) | (std::uint64_t{addr.net} << 32) |
                            (std::uint64_t{addr.node} << 16) | addr.point;
  if (auto it = uplinks_.find(key); it != uplinks_.end()) return it->second;
  const group_id id = add(std::string(format_addr(addr).view()));
  uplinks_.emplace(key, id);
  return id;
}

}  // namespace orven
