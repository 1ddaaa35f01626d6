#include "analyser/selection.h"

#include "analyser/reports.h"
#include "analyser/run_state.h"
#include "analyser/tables.h"
#include "common/field_words.h"
#include "common/text.h"

namespace orven {
namespace {

// What the first record fixes besides the first period: the period's
// length, and for total statistics a grouping, by area unless one was
// asked for.
void start_first_period(RunState& state) {
  Settings& settings = state.settings;
  state.period.set_days(settings.total_days);
  if (settings.total_days != 0 && settings.report_mode == ReportMode::unsorted) {
    settings.report_mode = ReportMode::by_area;
  }
}

}  // namespace

void process_record(RunState& state, stat_rec& rec) {
  if (!state.period.opened()) start_first_period(state);
  const day_number day = state.period.take(rec.received, [&state] { print_report(state); });
  if (day < state.previous_day) ++state.dated_back;
  state.previous_day = day;

  if (state.uplink_masks.mask_count != 0 &&
      !matches_any(state.uplink_masks, format_addr(rec.uplink))) {
    return;
  }
  // Totals by uplink alone are the one report that needs no tag (unless a
  // mask looks at it): its upper-casing is skipped there.
  const bool tag_unused = state.settings.report_mode == ReportMode::by_uplink &&
                          state.settings.total_days != 0 && state.area_masks.mask_count == 0;
  const std::size_t tag_length = tag_unused ? 0 : upper_case_tag(rec);
  if (state.area_masks.mask_count != 0 &&
      !matches_any(state.area_masks, {rec.areatag.data(), tag_length})) {
    return;
  }
  if (!state.period.not_before_start(day)) return;

  switch (state.settings.report_mode) {
    case ReportMode::unsorted:
      print_unsorted_line(state, rec, tag_length);
      break;
    case ReportMode::by_area:
      add_to_areas(state, rec, tag_length);
      break;
    case ReportMode::by_uplink:
      add_to_uplinks(state, rec, tag_length);
      break;
    case ReportMode::by_area_and_uplink:
      add_to_uplinks(state, rec, tag_length, add_to_areas(state, rec, tag_length));
      break;
  }
}

void print_unsorted_header(RunState& state) {
  ReportStream& out = state.out_stream;
  out.put(" Received       Uplink         File                    Size     Area\n");
  out.rule(73);
}

// "%02u/%02u/%02u  %-16s  %-20s  %10s  %s\n"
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
