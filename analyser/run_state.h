// What a run of the analyser changes as it goes: the numbers of the groups,
// the current period, the records dated back, the two tables, the report
// stream and the view of the file that the listings read again. What the
// run was asked (Options) stays as it was parsed; the driver makes the
// state from it once the options are settled.
#pragma once

#include <cstdint>

#include "analyser/options.h"
#include "common/day_calendar.h"
#include "common/group_tables.h"
#include "common/key_directory.h"
#include "common/period_engine.h"
#include "common/record_scan.h"
#include "common/report_stream.h"
#include "platform/env.h"

namespace orven {

struct RunState {
  // The keys refer to the options' masks, which must stay as they are.
  explicit RunState(const Options& options);
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  // The numbers of the areas and uplinks, and the masks' verdict on each.
  KeyDirectory keys;

  // The current period. Each record dated the day after today is reported
  // in a period of no days of its own.
  PeriodEngine period;

  // Counted a block at a time as the blocks come, whichever way they are
  // taken.
  DatedBackCount dated_back;

  AreaTable area_table;
  UplinkTable uplink_table;

  ReportStream out_stream;
  // The report goes to the file named with /O (else to standard output).
  bool report_file_open = false;

  // The statistics file as the listings and the no-traffic report read
  // their records again; none for the other reports.
  FileView* stat_file_view = nullptr;
};

}  // namespace orven
