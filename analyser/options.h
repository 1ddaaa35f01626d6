// The settings of a run and how the command line and the option file set
// them. Switches start with "-" or "/", the letter in either case:
//   /U /A /L          unsorted listing, grouped by area, by uplink
//   /D<n>             areas without traffic for more than n days
//   /T<n> /B          totals per period of n days, brief
//   /P<n>             only the last n days
//   /O<file>          report to a file
//   /M<masks> /N<masks>  area tag and uplink address masks, comma-separated
//   /S<A|T|C|N>[R]    sort key, reversed
// and "@file" names one option file of further switches, read first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/profile.h"
#include "common/stat_rec.h"
#include "common/wild_match.h"
#include "platform/env.h"

namespace orven {

// What the report groups the records by (/U, /A, /L; /A and /L together).
enum class ReportMode : std::uint8_t { unsorted, by_area, by_uplink, by_area_and_uplink };

constexpr bool groups_by_area(ReportMode mode) {
  return mode == ReportMode::by_area || mode == ReportMode::by_area_and_uplink;
}
constexpr bool groups_by_uplink(ReportMode mode) {
  return mode == ReportMode::by_uplink || mode == ReportMode::by_area_and_uplink;
}

// What the groups are sorted by (/S): none keeps the order of first appearance.
enum class SortKey : std::uint8_t { none, area_tag, traffic, file_count, uplink };

// The numbers are kept in the build's setting width (Profile::setting_bits).
struct Settings {
  ReportMode report_mode = ReportMode::unsorted;
  SortKey sort_key = SortKey::none;
  std::int32_t sort_reverse = 0;
  std::int32_t total_days = 0;  // 0: total statistics mode off
  std::int32_t brief = 0;
  std::int32_t idle_days = 0;  // 0: no-traffic report off
  std::int32_t period_days = 0;
  std::string out_name;  // empty: standard output
};

// What the command line and the option file ask of a run, and the date
// they count back from: set while the options are parsed, read-only once
// they are settled (settle_report_mode()).
struct Options {
  Settings settings;
  MaskInfo area_masks;
  MaskInfo uplink_masks;
  rec_date today;         // the local date, taken once before the options
  rec_date period_start;  // /P: the first period's start; year 0: the first record's date
};

// Applies one switch, given without its leading "-" or "/", read in the
// profile's setting width. False when the switch is invalid.
bool parse_switch(Options& options, const Profile& profile, std::string_view text);

// Applies the option file named by the first "@" argument, then every
// switch of args (the arguments after the program name), then the /D rule.
// False for an invalid command line.
bool parse_command_line(Options& options, const Profile& profile, Env& env,
                        const std::vector<std::string>& args);

// Settles the report mode of valid settings before the first record: total
// statistics without a grouping are grouped by area.
void settle_report_mode(Settings& settings);

}  // namespace orven
