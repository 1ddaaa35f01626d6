// The cells of one period unit as the days of the pass hand them over:
// each day's cells go into the period holding that day.
//
// Records mostly come in date order, so the days do too: the period open
// now gathers its cells in a vector by group, and when a later period
// opens, it is packed behind the ones before it. A day of an earlier
// period (a record out of order) goes into a side store, which is merged
// into the packed periods whenever it has grown to a quarter of them: at
// most one cell per period and group is kept, never one per record, and
// however the records are ordered memory stays a few bytes per cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plot/group_index.h"
#include "plot/packed_cells.h"

namespace orven {

class PeriodCells {
 public:
  // Adds what one day brought group in the period back periods before
  // today's.
  void add(std::uint32_t back, group_id group, std::uint64_t files, std::uint64_t bytes) {
    if (back != open_back_) [[unlikely]] {
      if (back < open_back_) {
        open_period(back);
      } else {
        add_out_of_order({back, group, files, bytes});
        return;
      }
    }
    if (group >= open_counts_.size()) open_counts_.resize(group + std::size_t{64});
    GroupIndex::Counts& counts = open_counts_[group];
    if (counts.files == 0) open_groups_.push_back(group);
    counts.files += files;
    counts.bytes += bytes;
  }

  // Every period from first periods before today's to today's, oldest
  // first, into out (which is empty); the store is spent.
  void finish(std::uint32_t first, PackedCells& out);

  // The side store's cells, for the tests of its merging.
  std::size_t side_cells() const { return side_.size(); }

 private:
  struct SideCell {
    std::uint32_t back;
    group_id group;
    std::uint64_t files;
    std::uint64_t bytes;
  };

  [[gnu::noinline]] void open_period(std::uint32_t back);
  [[gnu::noinline]] void add_out_of_order(const SideCell& cell);
  void close_open_period();
  void merge_side();

  // No period is that far back: none is open.
  static constexpr std::uint32_t NONE_OPEN = UINT32_MAX;
  std::uint32_t open_back_ = NONE_OPEN;
  std::vector<GroupIndex::Counts> open_counts_;  // by group
  std::vector<group_id> open_groups_;            // those with files, as met

  // The closed periods, oldest first, and how many periods before today's
  // each lies: those with cells only.
  PackedCells closed_;
  std::vector<std::uint32_t> closed_backs_;
  std::size_t closed_cells_ = 0;

  std::vector<SideCell> side_;  // all before the open period, unsorted
};

}  // namespace orven
