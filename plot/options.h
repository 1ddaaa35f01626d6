// The switches of orvenplt. Each starts with "-" or "/", the letter in
// either case, one switch per argument:
//   /A /L              one series per area tag (default) or per uplink
//   /T<n> /TW /TM /TY  periods of n days, weeks, months or years (default:
//                      the unit that suits the span, plot/traffic.h)
//   /P<n>              only the last n days
//   /M<masks> /N<masks>  area tag and uplink address masks, comma-separated
//   /K<n>              keep the n busiest series, fold the rest into "other"
//   /E<n>              the code page of the tags: 437 (default), 850 or 866
//   /O<file> /C<file>  the SVG chart (default orven.svg), the CSV table
//   /H[file]           the web page (default orven.html); no SVG then
//                      unless /O asks for it
//   @<file>            switches from an option file, read as the analyser
//                      reads its own (common/option_file.h), before the rest
//   --help             the usage, on standard output
// Numbers follow the analyser's rules (read_number); a value out of range
// is refused with a line that names the switch and the range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/read_number.h"
#include "common/stat_rec.h"
#include "common/wild_match.h"
#include "platform/code_page.h"
#include "platform/env.h"
#include "plot/calendar.h"

namespace orven {

enum class GroupBy { area, uplink };

// Beyond 20 series a legend stops being read and colours stop being told
// apart (plot/colours.h has a colour for each).
inline constexpr std::size_t KEEP_MAX = 20;
// The length of a period of days where nothing else says it.
inline constexpr std::uint16_t DEFAULT_PERIOD_DAYS = 30;
// /T0 and /T without digits, as in the analyser: in effect one period.
inline constexpr std::uint16_t WHOLE_RANGE_DAYS = 10000;
// The longest period on which every build of the analyser agrees.
inline constexpr std::int32_t PERIOD_DAYS_MAX = 32767;

inline constexpr std::string_view DEFAULT_HTML_NAME = "orven.html";

// Whether /T gave the periods' unit or the span chooses it.
enum class UnitChoice { from_span, given };

struct PlotSettings {
  GroupBy group_by = GroupBy::area;
  UnitChoice unit_choice = UnitChoice::from_span;
  // Given, or chosen once the span is known (the run sets both for the
  // writers then).
  PeriodUnit period_unit = PeriodUnit::days;
  std::uint16_t period_days = DEFAULT_PERIOD_DAYS;  // for PeriodUnit::days
  // First day of the first period; year 0: the earliest record's date.
  rec_date period_start;
  MaskInfo area_masks;
  MaskInfo uplink_masks;
  std::size_t keep = 8;
  std::uint16_t code_page = DEFAULT_DOS_CODE_PAGE;  // one of DOS_CODE_PAGES
  std::string svg_name = "orven.svg";
  std::string csv_name;    // empty: no CSV
  std::string html_name;   // empty: no page
  bool svg_asked = false;  // by /O
};

// The chart is written unless only the page was asked for.
inline bool writes_svg(const PlotSettings& s) {
  return s.svg_asked || s.html_name.empty();
}

// Applies one switch, given without its leading "-" or "/"; false when it
// is invalid, with problem saying why in a line of its own (no line end):
// "/K21: keep 1 to 20 series". today is the date /P counts back from.
bool parse_plot_switch(PlotSettings& settings, rec_date today, std::string_view text,
                       std::string& problem);

// Applies the first option file, then every other argument (those after the
// program name) in order; false when one is not a valid switch or the option
// file cannot be read or holds one that is not, with problem as above.
bool parse_plot_command_line(PlotSettings& settings, Env& env, rec_date today,
                             const std::vector<std::string>& args, std::string& problem);

// The usage text.
std::string_view plot_usage();

}  // namespace orven
