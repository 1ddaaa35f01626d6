#include "plot/traffic.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace orven {
namespace {

// The first day the calendar holds: 1 January of year 1.
constexpr rec_date FIRST_DATE{1, 1, 1};

}  // namespace

TrafficAccumulator::TrafficAccumulator(PlotSettings settings, rec_date today)
    : TrafficAccumulator(std::move(settings), today, nullptr) {}

TrafficAccumulator::TrafficAccumulator(PlotSettings settings, rec_date today, KeyDirectory& shared)
    : TrafficAccumulator(std::move(settings), today, &shared) {}

TrafficAccumulator::TrafficAccumulator(PlotSettings settings, rec_date today, KeyDirectory* shared)
    : settings_(std::move(settings)),
      by_area_(settings_.group_by == GroupBy::area),
      today_(today),
      today_day_(civil_day_of(today)),
      start_day_(civil_day_of(is_valid_date(settings_.period_start) ? settings_.period_start
                                                                    : FIRST_DATE)),
      own_keys_(shared
                    ? nullptr
                    : std::make_unique<KeyDirectory>(settings_.area_masks, settings_.uplink_masks)),
      keys_(shared ? *shared : *own_keys_),
      groups_(keys_, settings_.group_by) {
  const auto unit = [&](PeriodUnit u, std::uint32_t days) {
    units_.push_back({u, days, PeriodGrid(u, days, today), {}});
  };
  if (settings_.unit_choice == UnitChoice::given) {
    unit(settings_.period_unit, settings_.period_days);
  } else {
    unit(PeriodUnit::days, 1);
    unit(PeriodUnit::week, 7);
    unit(PeriodUnit::month, 1);
    unit(PeriodUnit::year, 1);
  }
}

void TrafficAccumulator::take_date(std::uint64_t bytes) {
  date_bytes_ = bytes;
  const rec_date date{static_cast<std::uint16_t>(bytes), static_cast<std::uint16_t>(bytes >> 16),
                      static_cast<std::uint16_t>(bytes >> 32)};
  if (!is_valid_date(date)) {
    date_use_ = DateUse::invalid;
    return;
  }
  const civil_day day = civil_day_of(date);
  if (day > today_day_) {
    date_use_ = DateUse::after_today;
    return;
  }
  // Only the first of a run of one date can lie before the record before it.
  if (dated_ && day < last_day_ && day >= start_day_) ++problems_.out_of_order;
  last_day_ = day;
  note_earliest(date, day);
  if (day < start_day_) {
    date_use_ = DateUse::before_start;
    return;
  }
  date_use_ = DateUse::counted;
  if (gathering_ && day == gathering_day_) return;
  hand_over_day();
  gathering_ = true;
  gathering_day_ = day;
  for (Unit& u : units_) u.day_back = u.grid.back_of(date, day);
}

// Every record up to today counts for the span, as in the analyser any
// record opens the first period, whatever the masks say of it. A unit
// that gives too many periods for the span so far would give them for
// the whole span too: it is dropped (the coarsest stays).
void TrafficAccumulator::note_earliest(rec_date date, civil_day day) {
  if (dated_ && day >= earliest_day_) return;
  dated_ = true;
  earliest_day_ = day;
  if (settings_.unit_choice == UnitChoice::given) return;
  const civil_day from = std::max(day, start_day_);
  const rec_date from_date = from == day ? date : date_of_civil_day(from);
  while (units_.size() > 1 && units_.front().grid.back_of(from_date, from) + 1 > SPAN_PERIODS_MAX) {
    units_.erase(units_.begin());
  }
}

void TrafficAccumulator::hand_over_day() {
  if (day_groups_.empty()) return;
  if (traffic_.group_files.size() < groups_.size()) {
    traffic_.group_files.resize(groups_.size());
    traffic_.group_bytes.resize(groups_.size());
    traffic_.group_last_day.resize(groups_.size(), std::numeric_limits<civil_day>::min());
  }
  for (Unit& u : units_) {
    for (const group_id group : day_groups_) {
      const GroupIndex::Counts& c = groups_.counts(group);
      u.cells.add(u.day_back, group, c.files, c.bytes);
    }
  }
  for (const group_id group : day_groups_) {
    GroupIndex::Counts& c = groups_.counts(group);
    traffic_.group_files[group] += c.files;
    traffic_.group_bytes[group] += c.bytes;
    traffic_.group_last_day[group] = std::max(traffic_.group_last_day[group], gathering_day_);
    c = {};
  }
  day_groups_.clear();
}

Traffic TrafficAccumulator::finish() {
  hand_over_day();
  Unit& unit = units_.front();
  traffic_.unit = unit.unit;
  traffic_.period_days = static_cast<std::uint16_t>(unit.days);
  traffic_.problems = problems_;
  traffic_.group_names = groups_.take_names();
  traffic_.group_files.resize(traffic_.group_names.size());
  traffic_.group_bytes.resize(traffic_.group_names.size());
  traffic_.group_last_day.resize(traffic_.group_names.size());
  // No record up to today: no periods, as in a file without records.
  if (!dated_) return std::move(traffic_);
  const civil_day from = std::max(earliest_day_, start_day_);
  const std::uint32_t first = unit.grid.back_of(date_of_civil_day(from), from);
  unit.cells.finish(first, traffic_.cells);
  traffic_.periods.reserve(first + std::size_t{1});
  for (std::uint32_t back = first;; --back) {
    traffic_.periods.push_back({date_of_civil_day(std::max(unit.grid.start_of(back), from)),
                                date_of_civil_day(std::min(unit.grid.end_of(back), today_day_ + 1)),
                                back == 0});
    if (back == 0) break;
  }
  return std::move(traffic_);
}

}  // namespace orven
