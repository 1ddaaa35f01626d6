// The switches of orvenplt. Each starts with "-" or "/", the letter in
// either case, one switch per argument:
//   /A /L              one series per area tag (default) or per uplink
//   /T<n>              periods of n days (default 30)
//   /P<n>              only the last n days
//   /M<masks> /N<masks>  area tag and uplink address masks, comma-separated
//   /K<n>              keep the n busiest series, fold the rest into "other"
//   /E<n>              the code page of the tags: 437 (default), 850 or 866
//   /O<file> /C<file>  the SVG chart (default orven.svg), the CSV table
//   @<file>            switches from an option file, read as the analyser
//                      reads its own (common/option_file.h), before the rest
// Numbers follow the analyser's rules (read_number), and /T, /P and the masks
// select and roll periods exactly as the analyser's /T totals do.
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

namespace orven {

enum class GroupBy { area, uplink };

// Beyond 20 series a legend stops being read and colours stop being told
// apart (plot/colours.h has a colour for each).
inline constexpr std::size_t KEEP_MAX = 20;
inline constexpr std::uint16_t DEFAULT_PERIOD_DAYS = 30;
// /T0 and /T without digits, as in the analyser: in effect one period.
inline constexpr std::uint16_t WHOLE_RANGE_DAYS = 10000;
// The longest period on which every build of the analyser agrees.
inline constexpr std::int32_t PERIOD_DAYS_MAX = 32767;

struct PlotSettings {
  GroupBy group_by = GroupBy::area;
  std::uint16_t period_days = DEFAULT_PERIOD_DAYS;
  // First day of the first period; year 0: the first record's date.
  rec_date period_start;
  MaskInfo area_masks;
  MaskInfo uplink_masks;
  std::size_t keep = 8;
  std::uint16_t code_page = DEFAULT_DOS_CODE_PAGE;  // one of DOS_CODE_PAGES
  std::string svg_name = "orven.svg";
  std::string csv_name;  // empty: no CSV
};

// Applies one switch, given without its leading "-" or "/"; false when it
// is invalid. today is the date /P counts back from.
bool parse_plot_switch(PlotSettings& settings, rec_date today, std::string_view text);

// Applies the first option file, then every other argument (those after the
// program name) in order; false when one is not a valid switch or the option
// file cannot be read or holds one that is not.
bool parse_plot_command_line(PlotSettings& settings, Env& env, rec_date today,
                             const std::vector<std::string>& args);

// The usage text, for standard error.
std::string_view plot_usage();

}  // namespace orven
