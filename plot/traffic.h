// The accumulator: files and bytes per period and group, gathered in one
// pass over the records in file order, as the record scan
// (common/record_scan.h) decodes them with the accumulator's key directory.
//
// Every record counts in the period whose dates hold its received date,
// wherever it stands in the file (plot/calendar.h lays the periods out
// from today back). The periods run without a gap from the start of /P,
// or from the earliest record where that is later, to today; the first is
// cut at that start, the last at today. Records dated after today, or on
// no date of the calendar, are left out and counted; so are, silently,
// those before the start of /P and those the masks leave out.
//
// Without /T the unit follows the span: the finest of days, weeks, months
// and years that gives at most SPAN_PERIODS_MAX periods. The span is only
// known at the end, so the pass fills every unit that may still be chosen
// and drops each one as soon as the earliest record makes it too fine.
//
// The records gather in the group index's counts while their days lie in
// the same period of every unit still in play; when a record's day leaves
// one of them, the gathering goes into the period of each unit. So a run of
// months hands its counts over once a month, not once a day.
// Memory: one cell for each period and group that has traffic, packed, for
// each such unit; never one per record.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/key_directory.h"
#include "common/record_scan.h"
#include "common/stat_rec.h"
#include "plot/calendar.h"
#include "plot/group_index.h"
#include "plot/options.h"
#include "plot/packed_cells.h"
#include "plot/period_cells.h"

namespace orven {

struct Period {
  rec_date start;
  rec_date end;          // the first day after the period
  bool running = false;  // holds today: its traffic is not all in yet
  friend bool operator==(const Period&, const Period&) = default;
};

// What the pass found wrong with the records, by kind.
struct DataProblems {
  std::uint64_t records = 0;        // read
  std::uint64_t out_of_order = 0;   // dated before the record before them, counted where dated
  std::uint64_t after_today = 0;    // left out
  std::uint64_t invalid_dates = 0;  // a day, month or year out of range: left out
};

struct Traffic {
  std::vector<Period> periods;
  PackedCells cells;  // as many periods
  // By group id, in the order of first appearance.
  std::vector<std::string> group_names;
  std::vector<std::uint64_t> group_files;
  std::vector<std::uint64_t> group_bytes;
  std::vector<civil_day> group_last_day;  // of the group's latest record counted
  // The periods' unit, as given or chosen from the span, and for
  // PeriodUnit::days their length.
  PeriodUnit unit = PeriodUnit::days;
  std::uint16_t period_days = DEFAULT_PERIOD_DAYS;
  DataProblems problems;
};

// A unit the accumulator fills whatever the span, from its own start (year
// 0: from the earliest record).
struct PinnedUnit {
  PeriodUnit unit;
  std::uint32_t days;  // for PeriodUnit::days
  rec_date start;
};

class TrafficAccumulator {
 public:
  TrafficAccumulator(PlotSettings settings, rec_date today);
  // Several units at once in the grouping of settings (not its periods),
  // each from its own start: one day's records counted once for all of
  // them. Its groups are numbered in shared, the directory of the scan
  // that feeds it (made with the masks of settings), which outlives it.
  // Taken by finish_pinned().
  TrafficAccumulator(const PlotSettings& settings, rec_date today, KeyDirectory& shared,
                     const std::vector<PinnedUnit>& units);
  TrafficAccumulator(const TrafficAccumulator&) = delete;
  TrafficAccumulator& operator=(const TrafficAccumulator&) = delete;

  // The directory that the scan numbers the groups in, with the masks of
  // the settings, and the groups it must number, with their totals for
  // each stretch of dates.
  KeyDirectory& keys() { return keys_; }
  GroupBy group_by() const { return settings_.group_by; }
  ScanGroups scan_groups() const {
    return {.areas = by_area_, .uplinks = !by_area_, .totals = ScanTotals::dates};
  }

  // Takes the next record in file order: what the scan made of it, and
  // its STAT_REC_SIZE bytes at raw. Inline, as the loop over a block is:
  // the one thread that takes the records in order sets the pace. The
  // calendar is asked only when the date's bytes change.
  void add(const ScannedRecord& record, const std::uint8_t* raw) {
    ++problems_.records;
    see_date(raw);
    if (date_use_ != DateUse::counted) [[unlikely]] {
      take_ungathered(record);
      return;
    }
    if (record.masked) return;
    gather(by_area_ ? record.area : record.uplink, 1, record.size);
  }
  // Takes the next block in file order: by the totals of its stretches of
  // dates where the scan made them, as its records one by one would count.
  void add(const ScannedBlock& block) {
    if (block.stretches != nullptr) {
      add_stretches(block);
      return;
    }
    for (std::size_t k = 0; k < block.count; ++k) {
      add(block.records[k], block.bytes + k * STAT_REC_SIZE);
    }
  }
  // The periods and their cells; the accumulator is spent.
  Traffic finish();
  // Those of each pinned unit, in the order given. Each holds every group
  // of the accumulator; those without traffic in its periods count 0.
  std::vector<Traffic> finish_pinned();

 private:
  // counted: gathered; apart: counted on its own, being dated before the
  // gathering's periods (a record out of order), which go on gathering.
  enum class DateUse { counted, apart, before_start, after_today, invalid };
  // A unit the periods may come in, filled while it may be chosen.
  struct Unit {
    Unit(PeriodUnit u, std::uint32_t n, rec_date today, civil_day start)
        : unit(u), days(n), grid(u, n, today), start_day(start) {}
    PeriodUnit unit;
    std::uint32_t days;
    PeriodGrid grid;
    PeriodCells cells;
    std::uint32_t day_back = 0;  // of the days gathering now
    civil_day start_day;         // the first day it counts
    bool gathers = false;        // the days gathering now are from start_day on
    // The same of the last record's day, where it differs.
    std::uint32_t next_back = 0;
    bool next_gathers = false;
    // Pinned units only: their totals by group.
    std::vector<std::uint64_t> files;
    std::vector<std::uint64_t> bytes;
    std::vector<civil_day> last_day;
  };

  // Counts files and bytes of the group numbered key in the directory
  // into the gathering, on the last record's day.
  void gather(std::uint32_t key, std::uint64_t files, std::uint64_t bytes) {
    const GroupIndex::Found group = groups_.find(key);
    if (group.counts.files == 0) gathered_groups_.push_back(group.id);
    group.counts.files += files;
    group.counts.bytes += bytes;
    group.latest = std::max(group.latest, last_day_);
  }
  // The date of the record at raw, taken where it differs from the last.
  void see_date(const std::uint8_t* raw) {
    const std::uint64_t date = received_date_bytes(raw);
    if (date != date_bytes_) [[unlikely]]
      take_date(date);
  }
  [[gnu::noinline]] void take_date(std::uint64_t bytes);
  void note_earliest(rec_date date, civil_day day);
  bool gathers_with(rec_date date, civil_day day);
  bool date_counts(std::uint64_t records);
  [[gnu::noinline]] void take_ungathered(const ScannedRecord& record);
  void count_apart(group_id group, std::uint64_t files, std::uint64_t bytes);
  void add_stretches(const ScannedBlock& block);
  void take_totals(const ScannedBlock& block, std::size_t records, const GroupTotal* begin,
                   const GroupTotal* end);
  void number_groups(const ScannedBlock& block);
  void make_room();
  void hand_over();
  void hand_over_pinned(Unit& unit);
  std::vector<Period> periods_of(const Unit& unit, std::uint32_t first) const;

  const PlotSettings settings_;
  const bool by_area_;
  const bool pinned_ = false;
  const rec_date today_;
  const civil_day today_day_;
  const civil_day start_day_;               // of /P; no start: the first day of the calendar
  std::unique_ptr<KeyDirectory> own_keys_;  // refers to the masks of settings_; none when pinned
  KeyDirectory& keys_;                      // own, or the scan's
  GroupIndex groups_;                       // its counts: the day gathering now

  std::vector<Unit> units_;  // finest first

  // The date's bytes of the last record (none at first) and what they say.
  std::uint64_t date_bytes_ = ~std::uint64_t{0};
  DateUse date_use_ = DateUse::invalid;
  bool dated_ = false;  // a record has had a date of the calendar up to today
  civil_day last_day_ = 0;
  civil_day earliest_day_ = 0;
  civil_day gathering_day_ = 0;  // the last day that joined the gathering
  bool gathering_ = false;
  std::vector<group_id> gathered_groups_;  // the groups the gathering has counted

  DataProblems problems_;
  Traffic traffic_;
};

}  // namespace orven
