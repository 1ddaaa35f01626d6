#include "plot/traffic.h"

#include <algorithm>
#include <utility>

#include "common/field_words.h"
#include "common/text.h"

namespace orven {

TrafficAccumulator::TrafficAccumulator(PlotSettings settings, rec_date today)
    : settings_(std::move(settings)),
      tomorrow_(date_plus_days(today, 1)),
      tomorrow_day_(to_day_number(tomorrow_)) {
  set_start(settings_.period_start);
}

rec_date TrafficAccumulator::end_for(rec_date start) const {
  const rec_date end = date_plus_days(start, settings_.period_days);
  return date_before(tomorrow_, end) ? tomorrow_ : end;
}

void TrafficAccumulator::set_start(rec_date start) {
  start_ = start;
  start_day_ = to_day_number(start);
}

void TrafficAccumulator::set_end(rec_date end) {
  end_ = end;
  end_day_ = to_day_number(end);
}

void TrafficAccumulator::add(stat_rec& rec) {
  const rec_date received = rec.received;
  // Year 0 is "not set", for a record's date too (as in the analyser).
  if (start_.year == 0) set_start(received);
  if (!open_) {
    set_end(end_for(start_));
    open_ = true;
  }
  const day_number day = received_day_.of(received);
  if (received == end_ || (day > end_day_ && day < tomorrow_day_)) roll_over();

  if (settings_.uplink_masks.mask_count != 0 &&
      !matches_any(settings_.uplink_masks, format_addr(rec.uplink))) {
    return;
  }
  // upper_case_areatag and areatag_text a word at a time, as the analyser
  // does them for every record.
  const std::string_view tag(rec.areatag.data(), upper_case_tag(rec));
  if (settings_.area_masks.mask_count != 0 && !matches_any(settings_.area_masks, tag)) return;
  if (day < start_day_) return;

  count(settings_.group_by == GroupBy::area ? groups_.area(rec, tag.size())
                                            : groups_.uplink(rec.uplink),
        rec.size);
}

void TrafficAccumulator::roll_over() {
  const rec_date next_start = end_;
  const rec_date next_end = end_for(next_start);
  // The period of no days at the day after today rolls into itself.
  if (next_start == start_ && next_end == end_) return;
  close_period();
  set_start(next_start);
  set_end(next_end);
}

void TrafficAccumulator::count(GroupIndex::Found group, std::uint32_t size) {
  if (group.counts.files == 0) touched_.push_back(group.id);
  ++group.counts.files;
  group.counts.bytes += size;
}

void TrafficAccumulator::close_period() {
  traffic_.periods.push_back({start_, end_});
  // Cells in group order, so that the result does not depend on the order
  // in which the period met its groups.
  std::sort(touched_.begin(), touched_.end());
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
  if (open_) close_period();
  open_ = false;
  traffic_.group_names = groups_.take_names();
  return std::move(traffic_);
}

}  // namespace orven
