/*
 * Turns switch texts into the fields of an Options. read_command_line hands each text to
 * parse_switch through a callback, and a false return from it makes the command line invalid.
 * Switches build on what earlier ones left, so order matters for the grouping and the sort flags,
 * while the /D rule runs once after the last switch. options.today must be set beforehand, because
 * /P computes its date at once. settle_report_mode is a separate, later step.
 */
#include "analyser/options.h"

#include "common/ascii.h"
#include "common/day_calendar.h"
#include "common/option_file.h"
#include "common/read_number.h"

namespace orven {
namespace {

// The number of a /D, /P or /T switch in the build's setting width.
std::int32_t setting_number(const Profile& profile, std::string_view text, bool& has_digits) {
  return to_setting_width(profile, read_number(text, has_digits));
}

void parse_sort(Settings& settings, std::string_view value) {
  if (!value.empty()) {
    switch (ascii_upper(value[0])) {
      case 'A':
        settings.sort_key = SortKey::area_tag;
        break;
      case 'T':
        settings.sort_key = SortKey::traffic;
        break;
      case 'C':
        settings.sort_key = SortKey::file_count;
        break;
      case 'N':
        settings.sort_key = SortKey::uplink;
        break;
      default:
        break;  // any other letter leaves the key as it was
    }
  }
  // The test is on the key now in force, not on this switch's own letter: /SA then /SXR keeps
  // area_tag and reverses it. No switch clears the flag, so /SAR then /ST sorts by traffic,
  // reversed.
  if (settings.sort_key != SortKey::none && value.size() >= 2 && ascii_upper(value[1]) == 'R') {
    settings.sort_reverse = 1;
  }
}

}  // namespace

bool parse_switch(Options& options, const Profile& profile, std::string_view text) {
  if (text.empty()) return false;
  Settings& s = options.settings;
  const std::string_view value = text.substr(1);
  bool has_digits = false;
  switch (ascii_upper(text[0])) {
    case 'U':
      s.report_mode = ReportMode::unsorted;
      return true;
    case 'A':
      // /A and /L each add their grouping to the one already there, so either order ends in
      // by_area_and_uplink and a repeat changes nothing.
      if (s.report_mode == ReportMode::unsorted) s.report_mode = ReportMode::by_area;
      if (s.report_mode == ReportMode::by_uplink) s.report_mode = ReportMode::by_area_and_uplink;
      return true;
    case 'L':
      if (s.report_mode == ReportMode::unsorted) s.report_mode = ReportMode::by_uplink;
      if (s.report_mode == ReportMode::by_area) s.report_mode = ReportMode::by_area_and_uplink;
      return true;
    case 'D':
      s.idle_days = setting_number(profile, value, has_digits);
      // Zero is tested after the narrowing, so /D65536 is invalid with 16-bit settings, where it
      // becomes 0.
      return has_digits && s.idle_days != 0;
    case 'T':
      s.total_days = setting_number(profile, value, has_digits);
      if (s.total_days == 0) s.total_days = 10000;
      return true;
    case 'B':
      s.brief = 1;
      return true;
    case 'P':
      s.period_days = setting_number(profile, value, has_digits);
      // The calendar takes the low 16 bits of the count.
      options.period_start =
          date_minus_days(options.today, static_cast<std::uint16_t>(s.period_days));
      return true;
    case 'O':
      s.out_name.assign(value);
      return true;
    case 'M':
      add_masks(options.area_masks, value);
      return true;
    case 'N':
      add_masks(options.uplink_masks, value);
      return true;
    case 'S':
      parse_sort(s, value);
      return true;
    default:
      return false;
  }
}

bool parse_command_line(Options& options, const Profile& profile, Env& env,
                        const std::vector<std::string>& args) {
  if (!read_command_line(env, args, profile.sharing, [&](std::string_view text) {
        return parse_switch(options, profile, text);
      })) {
    return false;
  }
  // Waiting for the last switch lets /D win wherever it stands: /D30 /L /T7 ends grouped by area
  // with totals off.
  if (options.settings.idle_days != 0) {
    options.settings.report_mode = ReportMode::by_area;
    options.settings.total_days = 0;
  }
  return true;
}

void settle_report_mode(Settings& settings) {
  // A negative count also counts as totals being on, so /T-5 without a grouping ends by area.
  if (settings.total_days != 0 && settings.report_mode == ReportMode::unsorted) {
    settings.report_mode = ReportMode::by_area;
  }
}

}  // namespace orven
