// The accumulator: files and bytes per period and group, gathered in one
// pass over the records in file order.
//
// The periods are those of the analyser's total statistics mode
// (common/period_engine.h), so that each period holds what the analyser's
// /T report shows for it; the uplink masks, the area masks and the
// period's start select the records. One difference: the analyser reports each record dated the
// day after today in a period of no days of its own; here such periods,
// all alike, are one (EmptyPeriods::merged).
//
// Memory: one cell for each period and group that has traffic, so at most
// groups x periods and never more than one per record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/period_engine.h"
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
  void close_period();
  void count(GroupIndex::Found group, std::uint32_t size) {
    if (group.counts.files == 0) touched_.push_back(group.id);
    ++group.counts.files;
    group.counts.bytes += size;
  }

  const PlotSettings settings_;
  PeriodEngine period_;

  GroupIndex groups_;
  std::vector<group_id> touched_;  // the groups the open period has counted

  Traffic traffic_;
};

}  // namespace orven
