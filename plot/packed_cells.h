// The cells of the periods one after the other, packed: what the chart
// keeps of its traffic between the pass over the records and the writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "plot/group_index.h"

namespace orven {

struct TrafficCell {
  group_id group = 0;
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
};

// The cells of the periods one after the other, packed. Every cell of a
// run is kept until the busiest groups are known, and a long file holds
// many: its numbers are written in 7-bit groups, as few bytes as each one
// needs, the group as the step from the period's previous one, so that a
// cell takes 5 to 8 bytes, not 24.
class PackedCells {
 public:
  // Appends a cell to the open period, whose cells come in ascending
  // group order.
  void put(const TrafficCell& cell) {
    std::uint8_t packed[3 * MAX_NUMBER_BYTES];
    std::uint8_t* end = put_number(packed, cell.group - next_group_);
    end = put_number(end, cell.files);
    end = put_number(end, cell.bytes);
    bytes_.insert(bytes_.end(), packed, end);
    next_group_ = cell.group + 1;
  }
  // Ends the open period; the next cell opens another.
  void end_period() {
    ends_.push_back(bytes_.size());
    next_group_ = 0;
  }
  std::size_t periods() const { return ends_.size(); }
  // Appends period p of from as a period of its own, as its bytes stand: a
  // period's numbers depend on nothing before it.
  void append_period(const PackedCells& from, std::size_t p) {
    const std::size_t begin = p == 0 ? 0 : from.ends_[p - 1];
    bytes_.insert(bytes_.end(), from.bytes_.begin() + static_cast<std::ptrdiff_t>(begin),
                  from.bytes_.begin() + static_cast<std::ptrdiff_t>(from.ends_[p]));
    end_period();
  }

  // Takes the periods of from (which is spent) but its first skip, without
  // copying their bytes: period skip + k becomes period places[k] of count
  // periods here, the places ascending; the periods between have no cells.
  // This one has no periods.
  void take_periods(PackedCells&& from, std::size_t skip, const std::vector<std::size_t>& places,
                    std::size_t count) {
    const std::size_t dropped = skip == 0 ? 0 : from.ends_[skip - 1];
    bytes_ = std::move(from.bytes_);
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(dropped));
    ends_.assign(count, 0);
    std::size_t end = 0;
    for (std::size_t p = 0, k = 0; p < count; ++p) {
      if (k < places.size() && places[k] == p) end = from.ends_[skip + k++] - dropped;
      ends_[p] = end;
    }
    next_group_ = 0;
  }

  // Calls take(const TrafficCell&) for each cell of period p, in group order.
  template <typename Take>
  void for_each(std::size_t p, Take&& take) const {
    std::size_t at = p == 0 ? 0 : ends_[p - 1];
    TrafficCell cell;
    group_id next = 0;
    while (at < ends_[p]) {
      cell.group = next + static_cast<group_id>(number(at));
      cell.files = number(at);
      cell.bytes = number(at);
      next = cell.group + 1;
      take(cell);
    }
  }

 private:
  static constexpr std::size_t MAX_NUMBER_BYTES = 10;  // 64 bits, 7 a byte
  static std::uint8_t* put_number(std::uint8_t* to, std::uint64_t n) {
    for (; n >= 0x80; n >>= 7) *to++ = static_cast<std::uint8_t>(n | 0x80);
    *to++ = static_cast<std::uint8_t>(n);
    return to;
  }
  std::uint64_t number(std::size_t& at) const {
    std::uint64_t n = 0;
    for (unsigned shift = 0;; shift += 7) {
      const std::uint8_t byte = bytes_[at++];
      n |= std::uint64_t{byte & 0x7Fu} << shift;
      if (byte < 0x80) return n;
    }
  }

  std::vector<std::uint8_t> bytes_;
  std::vector<std::size_t> ends_;  // of each period's cells in bytes_
  group_id next_group_ = 0;
};

}  // namespace orven
