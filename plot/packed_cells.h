// The cells of the periods one after the other, packed: what the chart
// keeps of its traffic between the pass over the records and the writers.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "common/stat_rec.h"
#include "plot/group_index.h"

namespace orven {

struct TrafficCell {
  group_id group = 0;
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
};

// The cells of the periods one after the other, packed. Every cell of a
// run is kept until the busiest groups are known, and a long file holds
// many: each number takes as few bytes as it needs, the group as the step
// from the period's previous one, so that a cell takes a few bytes, not
// 24. A cell is a head byte with the lengths of its numbers, then the step
// in 0, 1, 2 or 4 bytes and the files and the bytes in 1 to 8 bytes each,
// little-endian. The lengths vary from cell to cell: the head gives them
// all at once, without a branch (numbers in 7-bit groups, read and written
// byte by byte, had the end of each guessed, and often wrongly).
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
    std::uint8_t* const head = bytes_.get() + used_;
    const std::uint32_t step = cell.group - next_group_;
    const unsigned step_code = step_code_of(step);
    const unsigned step_bytes = STEP_BYTES[step_code];
    const unsigned files_bytes = bytes_of(cell.files);
    const unsigned bytes_bytes = bytes_of(cell.bytes);
    *head = static_cast<std::uint8_t>(step_code | (files_bytes - 1) << 2 | (bytes_bytes - 1) << 5);
    // Whole words: the bytes of each past its length are overwritten by
    // the next, or lie in the room's slack.
    store_u64(head + 1, step);
    store_u64(head + 1 + step_bytes, cell.files);
    store_u64(head + 1 + step_bytes + files_bytes, cell.bytes);
    used_ += 1 + step_bytes + files_bytes + bytes_bytes;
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
    if (room_ - used_ < length + SLACK) grow(length + SLACK);
    if (length != 0) std::memcpy(bytes_.get() + used_, from.bytes_.get() + begin, length);
    used_ += length;
    // The words read from the period's last bytes reach into the slack.
    std::memset(bytes_.get() + used_, 0, SLACK);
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
    const std::uint8_t* const bytes = bytes_.get();
    while (at < ends_[p]) {
      const unsigned head = bytes[at];
      const unsigned step_bytes = STEP_BYTES[head & 3];
      const unsigned files_bytes = (head >> 2 & 7) + 1;
      const unsigned bytes_bytes = (head >> 5) + 1;
      const std::uint8_t* const numbers = bytes + at + 1;
      cell.group = next + static_cast<group_id>(load_u64(numbers) & LOW_BYTES[step_bytes]);
      cell.files = load_u64(numbers + step_bytes) & LOW_BYTES[files_bytes];
      cell.bytes = load_u64(numbers + step_bytes + files_bytes) & LOW_BYTES[bytes_bytes];
      at += 1 + step_bytes + files_bytes + bytes_bytes;
      next = cell.group + 1;
      take(cell);
    }
  }

 private:
  static constexpr unsigned STEP_BYTES[4] = {0, 1, 2, 4};
  static constexpr std::uint64_t LOW_BYTES[9] = {
      0, 0xFF, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF, 0xFFFFFFFFFF, 0xFFFFFFFFFFFF, 0xFFFFFFFFFFFFFF, ~0ull};
  // Past the cells, room for a word read or written from the last byte.
  static constexpr std::size_t SLACK = 8;
  // A cell at most, with the slack behind it.
  static constexpr std::size_t CELL_ROOM = 1 + 4 + 8 + 8 + SLACK;

  static unsigned step_code_of(std::uint32_t step) {
    const auto length = static_cast<unsigned>(std::bit_width(step) + 7) / 8;  // 0 to 4
    return length - (length >> 2);  // a step of 3 bytes takes 4
  }
  static unsigned bytes_of(std::uint64_t n) {
    return static_cast<unsigned>(std::bit_width(n | 1) + 7) / 8;  // 1 to 8
  }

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

  std::unique_ptr<std::uint8_t[]> bytes_;  // room_ of them, the first used_ the cells'
  std::size_t room_ = 0;
  std::size_t used_ = 0;
  std::vector<std::size_t> ends_;  // of each period's cells in bytes_
  group_id next_group_ = 0;
};

}  // namespace orven
