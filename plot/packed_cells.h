// The cells of the periods one after the other, packed: what the chart
// keeps of its traffic between the pass over the records and the writers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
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
  PackedCells() = default;
  PackedCells(PackedCells&& other) noexcept { *this = std::move(other); }
  PackedCells& operator=(PackedCells&& other) noexcept {
    bytes_ = std::move(other.bytes_);
    room_ = std::exchange(other.room_, 0);
    used_ = std::exchange(other.used_, 0);
    ends_ = std::move(other.ends_);
    next_group_ = std::exchange(other.next_group_, 0);
    return *this;
  }

  // Appends a cell to the open period, whose cells come in ascending
  // group order.
  void put(const TrafficCell& cell) {
    if (room_ - used_ < CELL_ROOM) [[unlikely]]
      grow(CELL_ROOM);
    std::uint8_t* const begin = bytes_.get() + used_;
    std::uint8_t* end = put_number(begin, cell.group - next_group_);
    end = put_number(end, cell.files);
    end = put_number(end, cell.bytes);
    used_ += static_cast<std::size_t>(end - begin);
    next_group_ = cell.group + 1;
  }
  // Ends the open period; the next cell opens another.
  void end_period() {
    ends_.push_back(used_);
    next_group_ = 0;
  }
  std::size_t periods() const { return ends_.size(); }
  // Appends period p of from as a period of its own, as its bytes stand: a
  // period's numbers depend on nothing before it.
  void append_period(const PackedCells& from, std::size_t p) {
    const std::size_t begin = p == 0 ? 0 : from.ends_[p - 1];
    const std::size_t length = from.ends_[p] - begin;
    if (room_ - used_ < length) grow(length);
    if (length != 0) std::memcpy(bytes_.get() + used_, from.bytes_.get() + begin, length);
    used_ += length;
    end_period();
  }

  // Takes the periods of from (which is spent) but its first skip, without
  // copying their bytes: period skip + k becomes period places[k] of count
  // periods here, the places ascending; the periods between have no cells.
  // This one has no periods.
  void take_periods(PackedCells&& from, std::size_t skip, const std::vector<std::size_t>& places,
                    std::size_t count) {
    const std::size_t dropped = skip == 0 ? 0 : from.ends_[skip - 1];
    const std::vector<std::size_t> from_ends = std::move(from.ends_);
    *this = std::move(from);
    used_ -= dropped;
    if (dropped != 0) std::memmove(bytes_.get(), bytes_.get() + dropped, used_);
    ends_.assign(count, 0);
    std::size_t end = 0;
    for (std::size_t p = 0, k = 0; p < count; ++p) {
      if (k < places.size() && places[k] == p) end = from_ends[skip + k++] - dropped;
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
  // A cell's numbers at most.
  static constexpr std::size_t CELL_ROOM = 3 * MAX_NUMBER_BYTES;

  // The cells are written straight into the room, which doubles as it
  // fills, its pages untouched until written (a vector's insert of a few
  // bytes at a time was a call and a copy each).
  void grow(std::size_t at_least) {
    const std::size_t room = std::max(2 * room_, used_ + std::max(at_least, std::size_t{4096}));
    std::unique_ptr<std::uint8_t[]> bytes = std::make_unique_for_overwrite<std::uint8_t[]>(room);
    if (used_ != 0) std::memcpy(bytes.get(), bytes_.get(), used_);
    bytes_ = std::move(bytes);
    room_ = room;
  }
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

  std::unique_ptr<std::uint8_t[]> bytes_;  // room_ of them, the first used_ the cells'
  std::size_t room_ = 0;
  std::size_t used_ = 0;
  std::vector<std::size_t> ends_;  // of each period's cells in bytes_
  group_id next_group_ = 0;
};

}  // namespace orven
