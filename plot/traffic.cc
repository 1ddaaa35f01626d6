#include "plot/traffic.h"

#include <algorithm>
#include <utility>

namespace orven {

TrafficAccumulator::TrafficAccumulator(PlotSettings settings, rec_date today)
    : settings_(std::move(settings)),
      by_area_(settings_.group_by == GroupBy::area),
      keys_(settings_.area_masks, settings_.uplink_masks),
      period_(EmptyPeriods::merged, settings_.period_days, today),
      groups_(keys_, settings_.group_by) {
  period_.start = settings_.period_start;
}

void TrafficAccumulator::close_period() {
  traffic_.periods.push_back({period_.start, period_.end});
  // Cells in group order, so that the result does not depend on the order
  // in which the period met its groups: where most groups had traffic, a
  // walk over all of them in order is cheaper than sorting their numbers.
  if (touched_.size() * 8 >= groups_.size()) {
    touched_.clear();
    for (group_id group = 0; group < groups_.size(); ++group) {
      if (groups_.counts(group).files != 0) touched_.push_back(group);
    }
  } else {
    std::sort(touched_.begin(), touched_.end());
  }
  if (traffic_.group_files.size() < groups_.size()) {
    traffic_.group_files.resize(groups_.size());
    traffic_.group_bytes.resize(groups_.size());
  }
  for (const group_id group : touched_) {
    GroupIndex::Counts& c = groups_.counts(group);
    traffic_.cells.put({group, c.files, c.bytes});
    traffic_.group_files[group] += c.files;
    traffic_.group_bytes[group] += c.bytes;
    c = {};
  }
  touched_.clear();
  traffic_.cells.end_period();
}

Traffic TrafficAccumulator::finish() {
  if (period_.opened()) close_period();
  traffic_.group_names = groups_.take_names();
  return std::move(traffic_);
}

}  // namespace orven
