#include "plot/options.h"

#include <memory>
#include <utility>

#include "common/ascii.h"
#include "common/day_calendar.h"
#include "common/option_file.h"
#include "common/read_number.h"
#include "platform/env.h"

namespace orven {
namespace {

constexpr std::string_view USAGE =
    "Usage : orvenplt [Switches] [@optionfile]\n"
    "\n"
    "Draws the traffic in ORVEN.STA per period as an SVG chart.\n"
    "Switches:\n"
    "  /A       - one series per areatag (default),\n"
    "  /L       - one series per uplink,\n"
    "  /T<nn>   - periods of nn days, 1 to 32767 (default 30),\n"
    "  /P<nn>   - time period: the last nn days,\n"
    "  /M<mask> - areatag mask,\n"
    "  /N<mask> - uplink address mask,\n"
    "  /K<n>    - keep the n busiest series, 1 to 20 (default 8),\n"
    "             fold the rest into \"other\",\n"
    "  /E<nnn>  - areatags in code page nnn: 437 (default), 850, 866,\n"
    "  /O<file> - write the chart to file (default orven.svg),\n"
    "  /C<file> - also write the table as CSV, dates as yyyy-mm-dd,\n"
    "  @<file>  - read switches from file first.\n"
    "Without switches: orven.svg of every area in periods of 30 days.\n";

bool parse_period_days(PlotSettings& s, std::string_view value) {
  bool has_digits = false;
  const std::int32_t days = read_number(value, has_digits);
  if (!has_digits || days == 0) {
    s.period_days = WHOLE_RANGE_DAYS;
    return true;
  }
  if (days < 0 || days > PERIOD_DAYS_MAX) return false;
  s.period_days = static_cast<std::uint16_t>(days);
  return true;
}

bool parse_keep(PlotSettings& s, std::string_view value) {
  bool has_digits = false;
  const std::int32_t keep = read_number(value, has_digits);
  if (!has_digits || keep < 1 || keep > static_cast<std::int32_t>(KEEP_MAX)) return false;
  s.keep = static_cast<std::size_t>(keep);
  return true;
}

bool parse_code_page(PlotSettings& s, std::string_view value) {
  bool has_digits = false;
  const std::int32_t number = read_number(value, has_digits);
  if (!has_digits || !is_dos_code_page(number)) return false;
  s.code_page = static_cast<std::uint16_t>(number);
  return true;
}

}  // namespace

bool parse_plot_switch(PlotSettings& s, rec_date today, std::string_view text) {
  if (text.empty()) return false;
  const std::string_view value = text.substr(1);
  bool has_digits = false;
  switch (ascii_upper(text[0])) {
    case 'A':
      s.group_by = GroupBy::area;
      return true;
    case 'L':
      s.group_by = GroupBy::uplink;
      return true;
    case 'T':
      return parse_period_days(s, value);
    case 'P':
      // As in the analyser: the calendar takes the low 16 bits of the count.
      s.period_start =
          date_minus_days(today, static_cast<std::uint16_t>(read_number(value, has_digits)));
      return true;
    case 'M':
      add_masks(s.area_masks, value);
      return true;
    case 'N':
      add_masks(s.uplink_masks, value);
      return true;
    case 'K':
      return parse_keep(s, value);
    case 'E':
      return parse_code_page(s, value);
    case 'O':
      s.svg_name.assign(value);
      return !value.empty();
    case 'C':
      s.csv_name.assign(value);
      return !value.empty();
    default:
      return false;
  }
}

bool parse_plot_command_line(PlotSettings& settings, Env& env, rec_date today,
                             const std::vector<std::string>& args) {
  return read_command_line(env, args, Sharing::share_read_write,
                           [&settings, today](std::string_view text) {
                             return parse_plot_switch(settings, today, text);
                           });
}

std::string_view plot_usage() {
  return USAGE;
}

}  // namespace orven
