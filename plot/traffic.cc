#include "plot/traffic.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace orven {
namespace {

// The first day the calendar holds: 1 January of year 1.
constexpr rec_date FIRST_DATE{1, 1, 1};

civil_day start_day_of(rec_date start) {
  return civil_day_of(is_valid_date(start) ? start : FIRST_DATE);
}

civil_day earliest_start(const std::vector<PinnedUnit>& units) {
  civil_day earliest = std::numeric_limits<civil_day>::max();
  for (const PinnedUnit& u : units) earliest = std::min(earliest, start_day_of(u.start));
  return earliest;
}

}  // namespace

TrafficAccumulator::TrafficAccumulator(PlotSettings settings, rec_date today)
    : settings_(std::move(settings)),
      by_area_(settings_.group_by == GroupBy::area),
      today_(today),
      today_day_(civil_day_of(today)),
      start_day_(start_day_of(settings_.period_start)),
      own_keys_(std::make_unique<KeyDirectory>(settings_.area_masks, settings_.uplink_masks)),
      keys_(*own_keys_),
      groups_(keys_, settings_.group_by) {
  const auto unit = [&](PeriodUnit u, std::uint32_t days) {
    units_.push_back({u, days, PeriodGrid(u, days, today), {}, 0, start_day_, {}, {}, {}});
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

TrafficAccumulator::TrafficAccumulator(const PlotSettings& settings, rec_date today,
                                       KeyDirectory& shared, const std::vector<PinnedUnit>& units)
    : settings_(settings),
      by_area_(settings_.group_by == GroupBy::area),
      pinned_(true),
      today_(today),
      today_day_(civil_day_of(today)),
      start_day_(earliest_start(units)),
      keys_(shared),
      groups_(keys_, settings_.group_by) {
  for (const PinnedUnit& u : units) {
    units_.push_back({u.unit,
                      u.days,
                      PeriodGrid(u.unit, u.days, today),
                      {},
                      0,
                      start_day_of(u.start),
                      {},
                      {},
                      {}});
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
  if (pinned_ || settings_.unit_choice == UnitChoice::given) return;
  const civil_day from = std::max(day, start_day_);
  const rec_date from_date = from == day ? date : date_of_civil_day(from);
  while (units_.size() > 1 && units_.front().grid.back_of(from_date, from) + 1 > SPAN_PERIODS_MAX) {
    units_.erase(units_.begin());
  }
}

void TrafficAccumulator::hand_over_day() {
  if (day_groups_.empty()) return;
  if (pinned_) {
    for (Unit& u : units_) {
      if (gathering_day_ >= u.start_day) hand_over_pinned(u);
    }
  } else {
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
      const GroupIndex::Counts& c = groups_.counts(group);
      traffic_.group_files[group] += c.files;
      traffic_.group_bytes[group] += c.bytes;
      traffic_.group_last_day[group] = std::max(traffic_.group_last_day[group], gathering_day_);
    }
  }
  for (const group_id group : day_groups_) groups_.counts(group) = {};
  day_groups_.clear();
}

void TrafficAccumulator::hand_over_pinned(Unit& u) {
  if (u.files.size() < groups_.size()) {
    u.files.resize(groups_.size());
    u.bytes.resize(groups_.size());
    u.last_day.resize(groups_.size(), std::numeric_limits<civil_day>::min());
  }
  for (const group_id group : day_groups_) {
    const GroupIndex::Counts& c = groups_.counts(group);
    u.cells.add(u.day_back, group, c.files, c.bytes);
    u.files[group] += c.files;
    u.bytes[group] += c.bytes;
    u.last_day[group] = std::max(u.last_day[group], gathering_day_);
  }
}

std::vector<Period> TrafficAccumulator::periods_of(const Unit& unit, std::uint32_t first) const {
  const civil_day from = std::max(earliest_day_, unit.start_day);
  std::vector<Period> periods;
  periods.reserve(first + std::size_t{1});
  for (std::uint32_t back = first;; --back) {
    periods.push_back({date_of_civil_day(std::max(unit.grid.start_of(back), from)),
                       date_of_civil_day(std::min(unit.grid.end_of(back), today_day_ + 1)),
                       back == 0});
    if (back == 0) break;
  }
  return periods;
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
  traffic_.periods = periods_of(unit, first);
  return std::move(traffic_);
}

std::vector<Traffic> TrafficAccumulator::finish_pinned() {
  hand_over_day();
  const std::vector<std::string> names = groups_.take_names();
  std::vector<Traffic> out;
  for (Unit& u : units_) {
    Traffic& t = out.emplace_back();
    t.unit = u.unit;
    t.period_days = static_cast<std::uint16_t>(u.days);
    t.problems = problems_;
    t.group_names = names;
    t.group_files = std::move(u.files);
    t.group_bytes = std::move(u.bytes);
    t.group_last_day = std::move(u.last_day);
    t.group_files.resize(names.size());
    t.group_bytes.resize(names.size());
    t.group_last_day.resize(names.size(), std::numeric_limits<civil_day>::min());
    const civil_day from = std::max(earliest_day_, u.start_day);
    // No record up to today from the unit's start: no periods.
    if (!dated_ || from > today_day_) continue;
    const std::uint32_t first = u.grid.back_of(date_of_civil_day(from), from);
    u.cells.finish(first, t.cells);
    t.periods = periods_of(u, first);
  }
  return out;
}

}  // namespace orven
