/*
 * Turns the command line into a PlotSettings, changed in place. read_command_line passes the
 * switches one by one to parse_plot_switch, which picks a parser by the first letter; that parser
 * stores a value or fills problem through refuse. A later switch overrides an earlier one for the
 * same field, while masks are handed to add_masks. If reading fails and no switch left a problem,
 * explain_command_line looks for the cause among the arguments. After a failure the settings may
 * be partly changed.
 */
#include "plot/options.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "common/ascii.h"
#include "common/day_calendar.h"
#include "common/option_file.h"
#include "common/read_number.h"
#include "platform/env.h"

namespace orven {
namespace {

// The defaults and limits are spelled out here as text, so a change to PlotSettings, KEEP_MAX or
// PERIOD_DAYS_MAX needs a change here as well.
constexpr std::string_view USAGE =
    "Usage : orvenplt [Switches] [@optionfile]\n"
    "\n"
    "Draws the traffic in ORVEN.STA per period as an SVG chart.\n"
    "Switches:\n"
    "  /A       - one series per areatag (default),\n"
    "  /L       - one series per uplink,\n"
    "  /T<nn>   - periods of nn days, 1 to 32767, the last one ending today,\n"
    "  /TW      - periods of a week, Monday to Sunday,\n"
    "  /TM      - periods of a calendar month,\n"
    "  /TY      - periods of a calendar year,\n"
    "             without /T: days, weeks, months or years, the finest\n"
    "             that gives at most 200 periods,\n"
    "  /P<nn>   - time period: the last nn days,\n"
    "  /M<mask> - areatag mask,\n"
    "  /N<mask> - uplink address mask,\n"
    "  /K<n>    - keep the n busiest series, 1 to 20 (default 8),\n"
    "             fold the rest into \"other\",\n"
    "  /E<nnn>  - areatags in code page nnn: 437 (default), 850, 866,\n"
    "  /O<file> - write the chart to file (default orven.svg),\n"
    "  /C<file> - also write the table as CSV, dates as yyyy-mm-dd,\n"
    "  /H[file] - write a web page of the traffic (default orven.html):\n"
    "             charts per day, week, month and year, the busiest\n"
    "             areas and uplinks, the quiet areas; no SVG without /O,\n"
    "  @<file>  - read switches from file first,\n"
    "  --help   - print this text; --version: the version.\n"
    "Without switches: orven.svg of every area from the earliest record to today.\n";

// A value's problem: "/K21: keep 1 to 20 series".
bool refuse(std::string& problem, std::string_view text, std::string_view allowed) {
  // text comes without its leading character and a slash is put in front, so "-K21" is reported as
  // "/K21" too.
  problem = "/" + std::string(text) + ": " + std::string(allowed);
  // The constant false lets a parser report and fail in one return statement.
  return false;
}

// text still holds the switch letter: "TW" for /TW, "T7" for /T7.
bool parse_period_unit(PlotSettings& s, std::string_view text, std::string& problem) {
  const std::string_view value = text.substr(1);
  const std::size_t letter = value.find_first_not_of(" \t");
  // Only the first character after blanks chooses the unit, so "/tmonths" means months. NUL stands
  // for nothing after the letter.
  const char unit = letter == std::string_view::npos ? '\0' : ascii_upper(value[letter]);
  s.unit_choice = UnitChoice::given;
  if (unit == 'W' || unit == 'M' || unit == 'Y') {
    s.period_unit = unit == 'W'   ? PeriodUnit::week
                    : unit == 'M' ? PeriodUnit::month
                                  : PeriodUnit::year;
    return true;
  }
  // Set again even though it is the default: in "/TY /T7" the earlier switch has left the unit at
  // years.
  s.period_unit = PeriodUnit::days;
  bool has_digits = false;
  const std::int32_t days = read_number(value, has_digits);
  // A sign passes this test, so a sign without digits is treated below like a bare /T.
  if (!has_digits && unit != '\0' && unit != '+' && unit != '-') {
    return refuse(problem, text, "periods of 1 to 32767 days, or W, M or Y");
  }
  if (!has_digits || days == 0) {
    s.period_days = WHOLE_RANGE_DAYS;
    return true;
  }
  // The range is tested on the 32-bit number, before the cast: 65543 would otherwise be stored as
  // 7.
  if (days < 0 || days > PERIOD_DAYS_MAX) {
    return refuse(problem, text, "periods of 1 to 32767 days, or W, M or Y");
  }
  s.period_days = static_cast<std::uint16_t>(days);
  return true;
}

// The start n days before today; a start before the calendar's first day
// is that day, which every record's date follows.
bool parse_period_start(PlotSettings& s, rec_date today, std::string_view text,
                        std::string& problem) {
  // has_digits is not looked at: a bare /P counts 0 days back and starts today.
  bool has_digits = false;
  const std::int32_t days = read_number(text.substr(1), has_digits);
  if (days < 0) return refuse(problem, text, "the last 0 or more days");
  const civil_day first = civil_day_of({1, 1, 1});
  // The limit is applied to day numbers, before the conversion to a date, so no date before the
  // calendar's first day is ever asked for.
  s.period_start = date_of_civil_day(std::max(first, civil_day_of(today) - days));
  return true;
}

bool parse_keep(PlotSettings& s, std::string_view text, std::string& problem) {
  bool has_digits = false;
  const std::int32_t keep = read_number(text.substr(1), has_digits);
  // Compared while signed; after the cast to size_t a negative number would be a huge one. The
  // message below names the bound as text and has to follow KEEP_MAX.
  if (!has_digits || keep < 1 || keep > static_cast<std::int32_t>(KEEP_MAX)) {
    return refuse(problem, text, "keep 1 to 20 series");
  }
  s.keep = static_cast<std::size_t>(keep);
  return true;
}

bool parse_code_page(PlotSettings& s, std::string_view text, std::string& problem) {
  bool has_digits = false;
  const std::int32_t number = read_number(text.substr(1), has_digits);
  // Checked before narrowing: 66402 is 866 in its low 16 bits and would pass as a valid code page
  // afterwards.
  if (!has_digits || !is_dos_code_page(number)) {
    return refuse(problem, text, "the code page 437, 850 or 866");
  }
  s.code_page = static_cast<std::uint16_t>(number);
  return true;
}

bool parse_name(std::string& name, std::string_view text, std::string& problem) {
  // The switch letter counts as one character, so a size of 2 is the shortest name. The name keeps
  // its case and any blanks.
  if (text.size() < 2) return refuse(problem, text, "a file name must follow");
  name.assign(text.substr(1));
  return true;
}

// Says why the command line failed where no switch did: the option file,
// which is read first, or an argument that is not a switch.
void explain_command_line(Env& env, const std::vector<std::string>& args, std::string& problem) {
  const auto file = std::find_if(args.begin(), args.end(),
                                 [](const std::string& a) { return !a.empty() && a[0] == '@'; });
  if (file != args.end()) {
    // Opened a second time only to learn whether opening is what failed, and to get the reason
    // from its status.
    Result<std::unique_ptr<ReadableFile>> opened =
        env.open_read(file->substr(1), Sharing::share_read_write);
    if (!opened) {
      problem = *file + ": cannot read the option file: " + opened.status().text();
      return;
    }
    // No return here: if the file was fine and a later argument is the bad one, the loop below
    // replaces this text.
    problem = *file + ": the option file holds a word that is not a switch, or does not end";
  }
  // The loop runs to the end, so with several bad arguments the last one is reported.
  for (const std::string& arg : args) {
    if (arg.empty()) problem = "an empty argument is not a switch";
    if (!arg.empty() && arg[0] != '@' && !is_switch(arg)) {
      problem = arg + ": not a switch (switches start with / or -)";
    }
  }
}

}  // namespace

bool parse_plot_switch(PlotSettings& s, rec_date today, std::string_view text,
                       std::string& problem) {
  // Must come before text[0] is read below.
  if (text.empty()) return refuse(problem, text, "a switch letter must follow");
  const std::string_view value = text.substr(1);
  switch (ascii_upper(text[0])) {
    case 'A':
      s.group_by = GroupBy::area;
      return true;
    case 'L':
      s.group_by = GroupBy::uplink;
      return true;
    case 'T':
      return parse_period_unit(s, text, problem);
    case 'P':
      return parse_period_start(s, today, text, problem);
    case 'M':
      add_masks(s.area_masks, value);
      return true;
    case 'N':
      add_masks(s.uplink_masks, value);
      return true;
    case 'K':
      return parse_keep(s, text, problem);
    case 'E':
      return parse_code_page(s, text, problem);
    case 'O':
      // Keeps the chart when /H is given as well: "/H /Ochart.svg" writes both, "/H" alone only
      // the page.
      s.svg_asked = true;
      return parse_name(s.svg_name, text, problem);
    case 'C':
      return parse_name(s.csv_name, text, problem);
    case 'H':
      // Unlike /O and /C, the name may be left out.
      s.html_name = value.empty() ? std::string(DEFAULT_HTML_NAME) : std::string(value);
      return true;
    default:
      return refuse(problem, text, "no such switch");
  }
}

bool parse_plot_command_line(PlotSettings& settings, Env& env, rec_date today,
                             const std::vector<std::string>& args, std::string& problem) {
  // Has to be empty at the start, since an empty problem after a failure is the sign that no
  // switch explained it.
  problem.clear();
  const bool read = read_command_line(env, args, Sharing::share_read_write,
                                      [&settings, today, &problem](std::string_view text) {
                                        return parse_plot_switch(settings, today, text, problem);
                                      });
  if (!read && problem.empty()) explain_command_line(env, args, problem);
  return read;
}

std::string_view plot_usage() {
  return USAGE;
}

}  // namespace orven
