// Everything a run of the analyser works on: the settings, today's date,
// the current period, the mask lists, the two tables and the report stream.
// The driver owns one RunState for the run and hands it to every piece, so
// each piece can be tried on a state of its own.
#pragma once

#include "common/date_column.h"
#include "analyser/options.h"
#include "analyser/profile.h"
#include "common/report_stream.h"
#include "analyser/tables.h"
#include "common/day_calendar.h"
#include "common/stat_rec.h"
#include "common/wild_match.h"

namespace orven {

struct RunState {
  explicit RunState(const Profile& build) : profile(build) {}
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  const Profile& profile;
  Settings settings;

  // The local date, taken once at start, and the day after it (the latest
  // end a period can have).
  rec_date today;
  rec_date today_plus_one;

  // The current period: its first day and the first day after it; year 0
  // means not set yet.
  rec_date period_start;
  rec_date period_end;

  // Day numbers of the dates that every record is compared with, and of
  // the last record's date, taken again whenever a date changes.
  DayCache start_day, end_day, tomorrow_day, received_day;

  MaskInfo area_masks;
  MaskInfo uplink_masks;

  AreaTable area_table;
  UplinkTable uplink_table;

  ReportStream out_stream;
  // The unsorted listing's last date column.
  DateColumn unsorted_date;
};

// Sets today and today_plus_one.
void set_today(RunState& state, rec_date today);

}  // namespace orven
