// The groups of a run, numbered in the order of their first selected
// record: area tags (upper-cased, compared byte for byte up to the NUL, as
// the analyser's tables compare them) or uplink addresses (all four numbers).
// A lookup of a known group allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/stat_rec.h"

namespace orven {

using group_id = std::uint32_t;

class GroupIndex {
 public:
  // The id of the tag; a new one at its first appearance.
  group_id area(std::string_view tag);
  group_id uplink(node_addr addr);

  std::size_t size() const { return names_.size(); }
  // The text of each group by id: the tag as stored, or the address as
  // format_addr writes it.
  const std::vector<std::string>& names() const { return names_; }
  std::vector<std::string> take_names() { return std::move(names_); }

 private:
  // Lets the map find a std::string key from a string_view.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>()(text);
    }
  };

  group_id add(std::string name);

  std::unordered_map<std::string, group_id, TextHash, std::equal_to<>> areas_;
  std::unordered_map<std::uint64_t, group_id> uplinks_;
  std::vector<std::string> names_;
};

}  // namespace orven
