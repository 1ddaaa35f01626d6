// The accumulator: files and bytes per period and group, gathered in one
// pass over the records in file order.
//
// Periods start and roll over as in the analyser's total statistics mode,
// so that each period holds what the analyser's /T report shows for it:
//   - the first period starts at /P's date, else at the first record's
//     date (any record: the masks come later);
//   - a period that starts on day S ends before the earlier of S + /T days
//     and the day after today;
//   - a record at the end, or past it but not after today, closes the
//     period, and the next one starts where it ended: one step per record,
//     whatever the record's date;
//   - then the uplink masks, the area masks and "not before the period's
//     start" select the record.
// One difference: the analyser reports each record dated the day after
// today in a period of no days of its own (start and end both that day);
// here such periods, all alike, are one.
//
// Memory: one cell for each period and group that has traffic, so at most
// groups x periods and never more than one per record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/day_calendar.h"
#include "common/stat_rec.h"
#include "plot/group_index.h"
#include "plot/options.h"

namespace orven {

struct Period {
  rec_date start;
  rec_date end;  // the first day after the period
  friend bool operator==(const Period&, const Period&) = default;
};

struct TrafficCell {
  group_id group = 0;
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
};

struct Traffic {
  std::vector<Period> periods;
  // The cells of period p are cells[first_cell[p]] to cells[first_cell[p + 1] - 1].
  std::vector<std::size_t> first_cell{0};
  std::vector<TrafficCell> cells;
  // By group id, in the order of first appearance.
  std::vector<std::string> group_names;
  std::vector<std::uint64_t> group_files;
  std::vector<std::uint64_t> group_bytes;
};

class TrafficAccumulator {
 public:
  TrafficAccumulator(PlotSettings settings, rec_date today);

  // Takes the next record in file order; upper-cases its area tag in place.
  void add(stat_rec& rec);
  // The periods so far, the open one included; the accumulator is spent.
  Traffic finish();

 private:
  rec_date end_for(rec_date start) const;
  void set_start(rec_date start);
  void set_end(rec_date end);
  void roll_over();
  void close_period();
  void count(GroupIndex::Found group, std::uint32_t size);

  const PlotSettings settings_;
  rec_date tomorrow_;
  day_number tomorrow_day_;

  rec_date start_;  // year 0: not set
  rec_date end_;    // year 0: no period open yet
  day_number start_day_ = 0;
  day_number end_day_ = 0;
  DayCache received_day_;
  bool open_ = false;

  GroupIndex groups_;
  std::vector<group_id> touched_;  // the groups the open period has counted

  Traffic traffic_;
};

}  // namespace orven
