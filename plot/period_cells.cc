#include "plot/period_cells.h"

#include <algorithm>
#include <utility>

namespace orven {
namespace {

// The side store is merged once it holds this many cells, or a quarter of
// the packed ones if that is more: each merge rewrites the packed cells, so
// their cost over the pass stays a few times their number.
constexpr std::size_t SIDE_MERGE_MIN = 4096;

}  // namespace

void PeriodCells::open_period(std::uint32_t back) {
  close_open_period();
  open_back_ = back;
}

void PeriodCells::close_open_period() {
  if (open_groups_.empty()) return;
  // Cells in group order, as PackedCells keeps them: where most groups
  // have cells, a walk over them all is cheaper than sorting.
  const auto put = [this](group_id group) {
    GroupIndex::Counts& counts = open_counts_[group];
    closed_.put({group, counts.files, counts.bytes});
    counts = {};
  };
  if (8 * open_groups_.size() >= open_counts_.size()) {
    for (std::size_t group = 0; group < open_counts_.size(); ++group) {
      if (open_counts_[group].files != 0) put(static_cast<group_id>(group));
    }
  } else {
    std::sort(open_groups_.begin(), open_groups_.end());
    for (const group_id group : open_groups_) put(group);
  }
  closed_cells_ += open_groups_.size();
  open_groups_.clear();
  closed_.end_period();
  closed_backs_.push_back(open_back_);
}

void PeriodCells::add_out_of_order(const SideCell& cell) {
  side_.push_back(cell);
  if (side_.size() >= std::max(SIDE_MERGE_MIN, closed_cells_ / 4)) merge_side();
}

// The side cells sorted oldest first, those of one period and group made
// one; then one walk over the packed periods and them side by side.
void PeriodCells::merge_side() {
  if (side_.empty()) return;
  std::sort(side_.begin(), side_.end(), [](const SideCell& a, const SideCell& b) {
    return a.back != b.back ? a.back > b.back : a.group < b.group;
  });
  std::size_t unique = 0;
  for (std::size_t k = 1; k < side_.size(); ++k) {
    SideCell& last = side_[unique];
    if (side_[k].back == last.back && side_[k].group == last.group) {
      last.files += side_[k].files;
      last.bytes += side_[k].bytes;
    } else {
      side_[++unique] = side_[k];
    }
  }
  side_.resize(unique + 1);

  PackedCells merged;
  std::vector<std::uint32_t> backs;
  // The side cells that become cells of their own, not added to one of
  // their period's.
  std::size_t added = 0, p = 0, s = 0;
  const auto put_side = [&] {
    merged.put({side_[s].group, side_[s].files, side_[s].bytes});
    ++added;
  };
  while (p < closed_backs_.size() || s < side_.size()) {
    const std::uint32_t back = p == closed_backs_.size() ? side_[s].back
                               : s == side_.size()       ? closed_backs_[p]
                                                   : std::max(closed_backs_[p], side_[s].back);
    const auto side_here = [&] { return s < side_.size() && side_[s].back == back; };
    const bool closed_here = p < closed_backs_.size() && closed_backs_[p] == back;
    if (closed_here && !side_here()) {
      // Most periods have no side cells: their bytes stay as they are.
      merged.append_period(closed_, p++);
    } else {
      if (closed_here) {
        closed_.for_each(p++, [&](TrafficCell cell) {
          for (; side_here() && side_[s].group < cell.group; ++s) put_side();
          if (side_here() && side_[s].group == cell.group) {
            cell.files += side_[s].files;
            cell.bytes += side_[s++].bytes;
          }
          merged.put(cell);
        });
      }
      for (; side_here(); ++s) put_side();
      merged.end_period();
    }
    backs.push_back(back);
  }
  closed_ = std::move(merged);
  closed_backs_ = std::move(backs);
  closed_cells_ += added;
  side_.clear();
}

void PeriodCells::finish(std::uint32_t first, PackedCells& out) {
  close_open_period();
  open_back_ = NONE_OPEN;
  merge_side();
  // Periods with cells before the first (none, where first is the oldest
  // day counted) are not drawn. The others' bytes are handed over as they
  // are, the periods without cells put between them.
  std::size_t skip = 0;
  while (skip < closed_backs_.size() && closed_backs_[skip] > first) ++skip;
  std::vector<std::size_t> places;
  places.reserve(closed_backs_.size() - skip);
  for (std::size_t p = skip; p < closed_backs_.size(); ++p) {
    places.push_back(first - closed_backs_[p]);
  }
  out.take_periods(std::move(closed_), skip, places, first + std::size_t{1});
  closed_ = PackedCells();
  closed_backs_.clear();
}

}  // namespace orven
