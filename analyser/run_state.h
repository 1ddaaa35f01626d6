// Everything a run of the analyser works on: the settings, today's date,
// the current period, the mask lists, the two tables and the report stream.
// The driver owns one RunState for the run and hands it to every piece, so
// each piece can be tried on a state of its own.
#pragma once

#include <memory>

#include "analyser/held_records.h"
#include "analyser/options.h"
#include "analyser/profile.h"
#include "analyser/tables.h"
#include "common/date_column.h"
#include "common/key_directory.h"
#include "common/period_engine.h"
#include "common/record_scan.h"
#include "common/report_stream.h"
#include "common/stat_rec.h"
#include "common/wild_match.h"
#include "platform/env.h"

namespace orven {

struct RunState {
  explicit RunState(const Profile& build) : profile(build) {}
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  const Profile& profile;
  Settings settings;

  // The local date, taken once at start.
  rec_date today;

  // The current period. Each record dated the day after today is reported
  // in a period of no days of its own.
  PeriodEngine period{EmptyPeriods::one_per_record};

  // Counted a block at a time as the blocks come, whichever way they are
  // taken.
  DatedBackCount dated_back;

  MaskInfo area_masks;
  MaskInfo uplink_masks;
  // The numbers of the areas and uplinks, and the masks' verdict on each.
  KeyDirectory keys{area_masks, uplink_masks};

  // Where the listings read their files again: a view of the statistics
  // file, or the records handed to process_record() one at a time (held).
  FileView* records = nullptr;
  HeldRecords held;
  std::unique_ptr<RecordScanner> scanner;  // process_record()'s

  AreaTable area_table;
  UplinkTable uplink_table;

  ReportStream out_stream;
  // The unsorted listing's last date column.
  DateColumn unsorted_date;
};

// Sets today, and the day after it as the latest end of a period.
void set_today(RunState& state, rec_date today);

}  // namespace orven
