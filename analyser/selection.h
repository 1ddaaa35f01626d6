// Record selection: the records of a block taken in file order, each one
// moving the period on (the period engine); the masks' verdict and the
// period's start select the records that count, and the selected ones are
// counted in the tables of the report mode. A record that closes the period
// stops the taking of its block, so that the caller can report the period
// before the record counts in the next one.
#pragma once

#include <cstddef>

#include "analyser/options.h"
#include "common/period_engine.h"
#include "common/record_scan.h"
#include "common/stat_rec.h"

namespace orven {

struct RunState;

// The groups that the scan must number for the settled settings' reports
// (settle_report_mode()), and whether its blocks' totals can serve them.
ScanGroups scan_groups(const Settings& settings);

// How far the records of a block have been taken.
struct BlockPlace {
  std::size_t next = 0;  // the first record not yet selected
  // That record closes the open period. The caller reports the period and
  // takes the block on from here: the period rolls over, then the record
  // is selected in the next one.
  bool closes_period = false;
};

// Takes the records of block from `from` on, in file order: calls
// select(record, k) for each record k that no mask leaves out and that is
// not dated before the period's start. Stops before selecting a record
// that closes the period, or at the block's end.
template <class Select>
BlockPlace take_records(PeriodEngine& period, const ScannedBlock& block, BlockPlace from,
                        Select&& select) {
  // Read once: the compiler cannot tell that what select() stores leaves
  // the block as it is.
  const ScannedRecord* const records = block.records;
  const std::size_t count = block.count;
  const auto selected = [&](std::size_t k) {
    return !records[k].masked && period.not_before_start(records[k].day);
  };
  std::size_t k = from.next;
  if (from.closes_period) {
    period.roll_over();
    if (selected(k)) select(records[k], k);
    ++k;
  }
  for (; k < count; ++k) {
    if (period.take_day(records[k].day, [&block, k] {
          return decode_rec_date(block.bytes + k * STAT_REC_SIZE + stat_rec_offset::received);
        }) == DayTaken::closes_period) {
      return {k, true};
    }
    if (selected(k)) select(records[k], k);
  }
  return {count, false};
}

// Takes the records of block from `from` on as take_records() does,
// counting the selected ones in the tables of the settings' report mode: a
// block from its start by its totals where the scan made them and they
// serve (see takes_totals()). Throws std::bad_alloc from the tables.
BlockPlace count_selected(const Settings& settings, RunState& run, const ScannedBlock& block,
                          BlockPlace from);

}  // namespace orven
