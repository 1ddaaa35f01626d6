#include "plot/traffic.h"

#include <algorithm>
#include <utility>

#include "analyser/field_words.h"
#include "analyser/text.h"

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
  // Records come in runs of one date: its day number is kept.
  if (!(received == last_date_) || !last_day_known_) {
    last_date_ = received;
    last_day_ = to_day_number(received);
    last_day_known_ = true;
  }
  const day_number day = last_day_;
  if (received == end_ || (day > end_day_ && day < tomorrow_day_)) roll_over();

  if (settings_.uplink_masks.mask_count != 0 &&
      !matches_any(settings_.uplink_masks, format_addr(rec.uplink))) {
    return;
  }
  // upper_case_areatag and areatag_text a word at a time, as the analyser
  // does them for every record.
  upper_case_tag(rec);
  const std::string_view tag = fast_field_text(rec.areatag.data(), AREATAG_SIZE);
  if (settings_.area_masks.mask_count != 0 && !matches_any(settings_.area_masks, tag)) return;
  if (day < start_day_) return;

  const group_id group = settings_.group_by == GroupBy::area ? groups_.area(rec.areatag, tag.size())
                                                             : groups_.uplink(rec.uplink);
  count(group, rec.size);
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

void TrafficAccumulator::count(group_id group, std::uint32_t size) {
  if (group == counts_.size()) counts_.emplace_back();
  GroupCounts& c = counts_[group];
  if (c.files_now == 0) touched_.push_back(group);
  ++c.files_now;
  c.bytes_now += size;
  ++c.files;
  c.bytes += size;
}

void TrafficAccumulator::close_period() {
  traffic_.periods.push_back({start_, end_});
  // Cells in group order, so that the result does not depend on the order
  // in which the period met its groups.
  std::sort(touched_.begin(), touched_.end());
  for (const group_id group : touched_) {
    GroupCounts& c = counts_[group];
    traffic_.cells.push_back({group, c.files_now, c.bytes_now});
    c.files_now = 0;
    c.bytes_now = 0;
  }
  touched_.clear();
  traffic_.first_cell.push_back(traffic_.cells.size());
}

Traffic TrafficAccumulator::finish() {
  if (open_) close_period();
  open_ = false;
  traffic_.group_names = groups_.take_names();
  traffic_.group_files.clear();
  traffic_.group_bytes.clear();
  for (const GroupCounts& c : counts_) {
    traffic_.group_files.push_back(c.files);
    traffic_.group_bytes.push_back(c.bytes);
  }
  return std::move(traffic_);
}

}  // namespace orven
