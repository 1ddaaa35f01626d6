#include "analyser/selection.h"

#include "common/field_words.h"
#include "analyser/reports.h"
#include "analyser/run_state.h"
#include "analyser/tables.h"
#include "common/text.h"
#include "common/day_calendar.h"

namespace orven {
namespace {

bool is_unset(rec_date date) {
  return date.year == 0;
}

// Sets what the first record leaves to be set: the start of the first
// period (unless /P set it) and its end.
void start_first_period(RunState& state, rec_date received) {
  Settings& settings = state.settings;
  if (is_unset(state.period_start)) state.period_start = received;
  if (is_unset(state.period_end)) {
    if (settings.total_days != 0) {
      state.period_end = period_end_for(state, state.period_start);
      // Total statistics need a grouping: by area unless one was asked for.
      if (settings.report_mode == 0) settings.report_mode = 1;
    } else {
      state.period_end = state.today_plus_one;
    }
  }
}

}  // namespace

rec_date period_end_for(const RunState& state, rec_date start) {
  const rec_date end = date_plus_days(start, static_cast<std::uint16_t>(state.settings.total_days));
  return date_before(state.today_plus_one, end) ? state.today_plus_one : end;
}

void process_record(RunState& state, stat_rec& rec) {
  const rec_date received = rec.received;
  if (is_unset(state.period_start) || is_unset(state.period_end)) {
    start_first_period(state, received);
  }

  // A record at or past the end closes the period, but one dated after
  // today only when it falls on the end itself. The next period starts
  // where this one ended: one step per record, whatever the record's date.
  // (Earlier and later compare day numbers, equal compares the fields.)
  const day_number day = state.received_day.of(received);
  if (received == state.period_end || (day > state.end_day.of(state.period_end) &&
                                       day < state.tomorrow_day.of(state.today_plus_one))) {
    print_report(state);
    state.period_start = state.period_end;
    state.period_end = period_end_for(state, state.period_start);
  }

  if (state.uplink_masks.mask_count != 0 &&
      !matches_any(state.uplink_masks, format_addr(rec.uplink))) {
    return;
  }
  // Totals by uplink alone are the one report that needs no tag (unless a
  // mask looks at it): its upper-casing is skipped there.
  const bool tag_unused = state.settings.report_mode == 2 && state.settings.total_days != 0 &&
                          state.area_masks.mask_count == 0;
  const std::size_t tag_length = tag_unused ? 0 : upper_case_tag(rec);
  if (state.area_masks.mask_count != 0 &&
      !matches_any(state.area_masks, {rec.areatag.data(), tag_length})) {
    return;
  }
  if (day < state.start_day.of(state.period_start)) return;

  switch (state.settings.report_mode) {
    case 0:
      print_unsorted_line(state, rec, tag_length);
      break;
    case 1:
      add_to_areas(state, rec, tag_length);
      break;
    case 2:
      add_to_uplinks(state, rec, tag_length);
      break;
    case 3:
      add_to_uplinks(state, rec, tag_length, add_to_areas(state, rec, tag_length));
      break;
    default:
      break;
  }
}

void print_unsorted_header(RunState& state) {
  ReportStream& out = state.out_stream;
  out.put(" Received       Uplink         File                    Size     Area\n");
  out.rule(73);
}

// "%02u/%02u/%02u  %-16s  %-20s  %10s  %s\n"
void print_unsorted_line(RunState& state, const stat_rec& rec) {
  print_unsorted_line(state, rec, areatag_length(rec));
}

void print_unsorted_line(RunState& state, const stat_rec& rec, std::size_t tag_length) {
  char* p = state.out_stream.begin_line();
  p = state.unsorted_date.write(p, rec.received);
  p = write_blanks(p, 2);
  p = write_addr_left(p, rec.uplink, 16);
  p = write_blanks(p, 2);
  p = write_field_left<FILE_NAME_SIZE>(p, rec.file_name.data(),
                                       field_length(rec.file_name.data(), FILE_NAME_SIZE));
  p = write_blanks(p, 2);
  p = write_thousands(p, rec.size, 10);
  p = write_blanks(p, 2);
  p = write_field_text<AREATAG_SIZE>(p, rec.areatag.data(),
                                     trim_right({rec.areatag.data(), tag_length}).size());
  *p++ = '\n';
  state.out_stream.end_line(p);
}

}  // namespace orven
