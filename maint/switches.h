// The tool's command line and the settings it fills.
//
// Every argument is a switch: "-" or "/" and a letter in either case, the
// rest of the argument being the switch's value (-P, -S) or ignored.
//   -T  test the date order            -R  rearrange the file
//   -K  keep every record's own date   -P<mask>[,<mask>]...  remove areas
//   -Sdd.mm.yyyy  the earliest valid date (default 1 January 1980)
//   -C  cut bytes at the end that are not a whole record (saved first)
// -T excludes -R, -K, -P and -C in either order; -R, -K, -P and -C may not
// repeat; -S may be given once with a date other than the default. Other
// letters are ignored.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "common/wild_match.h"
#include "maint/tool_calendar.h"

namespace orven {

enum class ToolMode { none, test, rearrange };

inline constexpr date_number DEFAULT_EARLIEST_DATE = 138792;  // 1 January 1980

struct ToolSettings {
  ToolMode tool_mode = ToolMode::none;
  bool keep_dates = false;
  // A last record cut short (an append that was interrupted) is cut off,
  // and saved beside the file, instead of refusing the rearrangement.
  bool cut_damaged_tail = false;
  // Upper-cased masks of the areas whose records the rearrangement removes.
  MaskInfo removal_masks;
  // A record dated before it is out of order.
  date_number earliest_date = DEFAULT_EARLIEST_DATE;
};

// Fills `settings` from the arguments after the program name. False when the
// command line is invalid: no arguments, an argument that is not a switch, a
// refused switch, or neither -T nor -R.
//
// Stricter than a plain reading of the switches, because a mistyped switch
// must not reach the rearrangement: a -S value that is not exactly
// "dd.mm.yyyy" long is refused (it would otherwise mean the first day of the
// current month and re-date the whole file), and so is a -P value of more
// than 20 masks (they would otherwise be dropped unseen).
bool parse_tool_switches(const std::vector<std::string>& args, const picture_defaults& start,
                         ToolSettings& settings);

// Bytes 128 to 165 upper-cased by the national case table, the ASCII letters
// a to z by themselves; every other byte stays.
void national_upper_case(std::string& text);

// The national case table for bytes 128 to 165. No system this tool runs on
// offers the DOS country case mapping, so it is the table of code page 437.
const std::array<unsigned char, 38>& national_case_table();

}  // namespace orven
