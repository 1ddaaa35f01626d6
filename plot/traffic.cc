#include "plot/traffic.h"

#include <algorithm>
#include <utility>

#include "common/field_words.h"
#include "common/text.h"

namespace orven {

TrafficAccumulator::TrafficAccumulator(PlotSettings settings, rec_date today)
    : settings_(std::move(settings)), period_(EmptyPeriods::merged, settings_.period_days, today) {
  period_.start = settings_.period_start;
}

void TrafficAccumulator::add(stat_rec& rec) {
  const day_number day = period_.take(rec.received, [this] { close_period(); });

  if (settings_.uplink_masks.mask_count != 0 &&
      !matches_any(settings_.uplink_masks, format_addr(rec.uplink))) {
    return;
  }
  // The tag upper-cased and measured a word at a time, as the analyser does
  // it for every record.
  const std::string_view tag(rec.areatag.data(), upper_case_tag(rec));
  if (settings_.area_masks.mask_count != 0 && !matches_any(settings_.area_masks, tag)) return;
  if (!period_.not_before_start(day)) return;

  count(settings_.group_by == GroupBy::area ? groups_.area(rec, tag.size())
                                            : groups_.uplink(rec.uplink),
        rec.size);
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
    traffic_.cells.push_back({group, c.files, c.bytes});
    traffic_.group_files[group] += c.files;
    traffic_.group_bytes[group] += c.bytes;
    c = {};
  }
  touched_.clear();
  traffic_.first_cell.push_back(traffic_.cells.size());
}

Traffic TrafficAccumulator::finish() {
  if (period_.opened()) close_period();
  traffic_.group_names = groups_.take_names();
  return std::move(traffic_);
}

}  // namespace orven
