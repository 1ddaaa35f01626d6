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
    units_.emplace_back(u, days, today, start_day_);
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
    units_.emplace_back(u.unit, u.days, today, start_day_of(u.start));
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
  if (gathers_with(date, day)) {
    gathering_day_ = std::max(gathering_day_, day);
    return;
  }
  if (gathering_ && day < gathering_day_) {
    date_use_ = DateUse::apart;
    return;
  }
  hand_over();
  gathering_ = true;
  gathering_day_ = day;
  for (Unit& u : units_) {
    u.day_back = u.next_back;
    u.gathers = u.next_gathers;
  }
}

// True when day lies in the periods of the gathering in every unit that
// counts it, and before the start of the others as the gathering does; the
// units' periods of day are in their next_back then.
bool TrafficAccumulator::gathers_with(rec_date date, civil_day day) {
  bool same = gathering_;
  for (Unit& u : units_) {
    u.next_gathers = day >= u.start_day;
    if (u.next_gathers) u.next_back = u.grid.back_of(date, day);
    same = same && u.next_gathers == u.gathers && (!u.gathers || u.next_back == u.day_back);
  }
  return same;
}

// Counts records of the last date taken among the problems where its use
// says they are; true where they count in the periods.
bool TrafficAccumulator::date_counts(std::uint64_t records) {
  switch (date_use_) {
    case DateUse::after_today:
      problems_.after_today += records;
      return false;
    case DateUse::invalid:
      problems_.invalid_dates += records;
      return false;
    case DateUse::before_start:
      return false;
    case DateUse::counted:
    case DateUse::apart:
      break;
  }
  return true;
}

void TrafficAccumulator::take_ungathered(const ScannedRecord& record) {
  if (!date_counts(1) || record.masked) return;
  const group_id group = groups_.find(by_area_ ? record.area : record.uplink).id;
  make_room();
  count_apart(group, 1, record.size);
}

// Counts what group got on the last record's day, outside the gathering,
// into the periods of that day. The totals have room for the group.
void TrafficAccumulator::count_apart(group_id group, std::uint64_t files, std::uint64_t bytes) {
  for (Unit& u : units_) {
    if (!u.next_gathers) continue;
    u.cells.add(u.next_back, group, files, bytes);
    if (pinned_) {
      u.files[group] += files;
      u.bytes[group] += bytes;
      u.last_day[group] = std::max(u.last_day[group], last_day_);
    }
  }
  if (!pinned_) {
    traffic_.group_files[group] += files;
    traffic_.group_bytes[group] += bytes;
    traffic_.group_last_day[group] = std::max(traffic_.group_last_day[group], last_day_);
  }
}

// The stretches in order, each taken at its first record: its date, then
// its totals, which count as its records would on that date, then its
// stragglers one by one where they stand, each followed by the stretch's
// date again where a record of the stretch follows it. So the dates are
// taken in the order of the records, as one by one.
void TrafficAccumulator::add_stretches(const ScannedBlock& block) {
  // The dates and the stragglers are read from the block as another thread
  // decoded it, each from a cache of that thread's: all are asked for at
  // once, so that their misses overlap rather than follow each other.
  const auto fetch_date = [&](std::size_t k) {
    __builtin_prefetch(block.bytes + k * STAT_REC_SIZE + stat_rec_offset::received);
  };
  fetch_date(0);
  for (std::size_t t = 0; t + 1 < block.stretch_count; ++t) fetch_date(block.stretches[t].end);
  for (std::size_t s = 0; s < block.straggler_count; ++s) {
    fetch_date(block.stragglers[s]);
    __builtin_prefetch(block.records + block.stragglers[s]);
  }
  const GroupTotal* totals = by_area_ ? block.area_totals : block.uplink_totals;
  std::size_t begin = 0;
  std::size_t totals_begin = 0;
  std::size_t s = 0;  // the next straggler
  for (std::size_t t = 0; t < block.stretch_count; ++t) {
    const DateStretch& stretch = block.stretches[t];
    const std::size_t totals_end = by_area_ ? stretch.area_end : stretch.uplink_end;
    const std::uint8_t* first = block.bytes + begin * STAT_REC_SIZE;
    std::size_t stragglers = 0;
    while (s + stragglers < block.straggler_count &&
           block.stragglers[s + stragglers] < stretch.end) {
      ++stragglers;
    }
    see_date(first);
    take_totals(block, stretch.end - begin - stragglers, totals + totals_begin,
                totals + totals_end);
    for (const std::size_t last = s + stragglers; s < last; ++s) {
      const std::size_t k = block.stragglers[s];
      add(block.records[k], block.bytes + k * STAT_REC_SIZE);
      const bool straggler_next = s + 1 < last && block.stragglers[s + 1] == k + 1;
      if (k + 1 < stretch.end && !straggler_next) see_date(first);
    }
    begin = stretch.end;
    totals_begin = totals_end;
  }
}

// The totals of records on the last date taken, but for the masked ones.
// At the first group not met before, the block's groups are numbered in
// the order of their records (number_groups()). One pass over the totals,
// which another thread wrote: each line of them comes from its cache, and
// each group's entry from wherever the index lies, so both are asked for
// ahead. The thread taking the blocks sets the pace on many processors.
void TrafficAccumulator::take_totals(const ScannedBlock& block, std::size_t records,
                                     const GroupTotal* begin, const GroupTotal* end) {
  problems_.records += records;
  if (!date_counts(records)) return;
  constexpr std::ptrdiff_t FETCH_AHEAD = 16;
  const bool counted = date_use_ == DateUse::counted;
  if (!counted) make_room();
  for (const GroupTotal* t = begin; t != end; ++t) {
    if (end - t > FETCH_AHEAD) groups_.fetch(t[FETCH_AHEAD].id);
    if (!groups_.known(t->id)) [[unlikely]] {
      number_groups(block);
      if (!counted) make_room();
    }
    if (counted) {
      gather(t->id, t->files, t->bytes);
    } else {
      count_apart(groups_.find(t->id).id, t->files, t->bytes);
    }
  }
}

// A block with a group not met before: its groups numbered first, in the
// order of their first selected records, as one by one.
void TrafficAccumulator::number_groups(const ScannedBlock& block) {
  std::uint64_t date_bytes = ~std::uint64_t{0};
  bool selected = false;
  for (std::size_t k = 0; k < block.count; ++k) {
    const ScannedRecord& r = block.records[k];
    if (r.masked) continue;
    const std::uint8_t* raw = block.bytes + k * STAT_REC_SIZE;
    if (received_date_bytes(raw) != date_bytes) {
      date_bytes = received_date_bytes(raw);
      const rec_date d = decode_rec_date(raw + stat_rec_offset::received);
      selected = is_valid_date(d) && civil_day_of(d) <= today_day_ && civil_day_of(d) >= start_day_;
    }
    if (selected) groups_.find(by_area_ ? r.area : r.uplink);
  }
}

// Room in the totals by group for every group numbered so far.
void TrafficAccumulator::make_room() {
  const auto room = [n = groups_.size()](std::vector<std::uint64_t>& files,
                                         std::vector<std::uint64_t>& bytes,
                                         std::vector<civil_day>& last_day) {
    if (files.size() >= n) return;
    files.resize(n);
    bytes.resize(n);
    last_day.resize(n, std::numeric_limits<civil_day>::min());
  };
  if (!pinned_) {
    room(traffic_.group_files, traffic_.group_bytes, traffic_.group_last_day);
    return;
  }
  for (Unit& u : units_) room(u.files, u.bytes, u.last_day);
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

void TrafficAccumulator::hand_over() {
  if (gathered_groups_.empty()) return;
  make_room();
  if (pinned_) {
    for (Unit& u : units_) {
      if (u.gathers) hand_over_pinned(u);
    }
  } else {
    for (Unit& u : units_) {
      for (const group_id group : gathered_groups_) {
        const GroupIndex::Counts& c = groups_.counts(group);
        u.cells.add(u.day_back, group, c.files, c.bytes);
      }
    }
    for (const group_id group : gathered_groups_) {
      const GroupIndex::Counts& c = groups_.counts(group);
      traffic_.group_files[group] += c.files;
      traffic_.group_bytes[group] += c.bytes;
      traffic_.group_last_day[group] =
          std::max(traffic_.group_last_day[group], groups_.latest(group));
    }
  }
  for (const group_id group : gathered_groups_) groups_.clear(group);
  gathered_groups_.clear();
}

void TrafficAccumulator::hand_over_pinned(Unit& u) {
  for (const group_id group : gathered_groups_) {
    const GroupIndex::Counts& c = groups_.counts(group);
    u.cells.add(u.day_back, group, c.files, c.bytes);
    u.files[group] += c.files;
    u.bytes[group] += c.bytes;
    u.last_day[group] = std::max(u.last_day[group], groups_.latest(group));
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
  hand_over();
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
  hand_over();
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
