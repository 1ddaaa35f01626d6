/*
 * Checks the switches with one table of command lines, each run through parse_plot_command_line
 * against files in memory and a fixed date. A valid row compares the resulting settings, including
 * fields the row leaves at their defaults, so a switch that disturbs one of those fails too. An
 * invalid row compares the problem's text, or just requires that there is one.
 */
#include "plot/options.h"

#include <gtest/gtest.h>

#include "tests/support/mem_env.h"

namespace orven {
namespace {

// Day, month, year. A fixed date keeps the /P rows independent of the clock: /P7 gives 10 August
// 1997.
constexpr rec_date TODAY{17, 8, 1997};

// The rows use designated initializers, which must follow the order of declaration, so a new
// field's place here decides its place in the rows.
struct Case {
  // The arguments after the program name, as parse_plot_command_line expects them.
  std::vector<std::string> args;
  bool valid;
  // What the valid ones set; the rest keep their defaults. The invalid
  // ones: their problem's line.
  std::string problem = {};
  GroupBy group_by = GroupBy::area;
  UnitChoice unit_choice = UnitChoice::from_span;
  PeriodUnit unit = PeriodUnit::days;
  // The defaults are literals, not the constants of options.h, so a changed default makes rows
  // fail here.
  std::uint16_t period_days = 30;
  // What a command line without /P leaves: no start date of its own.
  rec_date period_start{};
  std::size_t keep = 8;
  std::uint16_t code_page = 437;
  std::string svg = "orven.svg";
  std::string csv = {};
  // Written as they are stored, not as typed: "/Mnet*,,*.loc," gives "NET*" and "*.LOC", in
  // capitals and without the empty parts.
  std::vector<std::string> area_masks = {};
  std::vector<std::string> uplink_masks = {};
};

TEST(PlotOptions, Switches) {
  // Rows with two switches for one field show that the later one wins: "/t7days" then "/T14" gives
  // 14, and the first also shows that text after the digits is ignored.
  const Case cases[] = {
      {.args = {}, .valid = true},
      {.args = {"/L"}, .valid = true, .group_by = GroupBy::uplink},
      {.args = {"-l", "/a"}, .valid = true, .group_by = GroupBy::area},
      {.args = {"/A", "-L"}, .valid = true, .group_by = GroupBy::uplink},
      {.args = {"/T7"}, .valid = true, .unit_choice = UnitChoice::given, .period_days = 7},
      {.args = {"/t7days", "/T14"},
       .valid = true,
       .unit_choice = UnitChoice::given,
       .period_days = 14},
      {.args = {"/T +3"}, .valid = true, .unit_choice = UnitChoice::given, .period_days = 3},
      {.args = {"/T"}, .valid = true, .unit_choice = UnitChoice::given, .period_days = 10000},
      {.args = {"/T0"}, .valid = true, .unit_choice = UnitChoice::given, .period_days = 10000},
      {.args = {"/T32767"}, .valid = true, .unit_choice = UnitChoice::given, .period_days = 32767},
      {.args = {"/TW"}, .valid = true, .unit_choice = UnitChoice::given, .unit = PeriodUnit::week},
      {.args = {"/tmonths"},
       .valid = true,
       .unit_choice = UnitChoice::given,
       .unit = PeriodUnit::month},
      {.args = {"/TY"}, .valid = true, .unit_choice = UnitChoice::given, .unit = PeriodUnit::year},
      {.args = {"/TY", "/T7"}, .valid = true, .unit_choice = UnitChoice::given, .period_days = 7},
      {.args = {"/T32768"},
       .valid = false,
       .problem = "/T32768: periods of 1 to 32767 days, or W, M or Y"},
      {.args = {"/T-7"},
       .valid = false,
       .problem = "/T-7: periods of 1 to 32767 days, or W, M or Y"},
      {.args = {"/Tabc"},
       .valid = false,
       .problem = "/Tabc: periods of 1 to 32767 days, or W, M or Y"},
      {.args = {"/P7"}, .valid = true, .period_start = {10, 8, 1997}},
      {.args = {"/P"}, .valid = true, .period_start = TODAY},
      {.args = {"/p365"}, .valid = true, .period_start = {17, 8, 1996}},
      // No wrap: 10000 days back is 1970; further back than the calendar
      // goes is its first day.
      {.args = {"/P10000"}, .valid = true, .period_start = {1, 4, 1970}},
      {.args = {"/P2000000000"}, .valid = true, .period_start = {1, 1, 1}},
      {.args = {"/P-1"}, .valid = false, .problem = "/P-1: the last 0 or more days"},
      {.args = {"/K1"}, .valid = true, .keep = 1},
      {.args = {"/k9"}, .valid = true, .keep = 9},
      {.args = {"/K0"}, .valid = false, .problem = "/K0: keep 1 to 20 series"},
      {.args = {"/K20"}, .valid = true, .keep = 20},
      {.args = {"/K21"}, .valid = false, .problem = "/K21: keep 1 to 20 series"},
      {.args = {"/K"}, .valid = false, .problem = "/K: keep 1 to 20 series"},
      {.args = {"/Kx"}, .valid = false, .problem = "/Kx: keep 1 to 20 series"},
      {.args = {"/E850"}, .valid = true, .code_page = 850},
      {.args = {"-e866", "/E437"}, .valid = true, .code_page = 437},
      {.args = {"/E 866"}, .valid = true, .code_page = 866},
      {.args = {"/E999"}, .valid = false, .problem = "/E999: the code page 437, 850 or 866"},
      {.args = {"/E1252"}, .valid = false},
      {.args = {"/E0"}, .valid = false},
      {.args = {"/E"}, .valid = false},
      {.args = {"/E-437"}, .valid = false},
      {.args = {"/E66402"}, .valid = false},  // 866 in the low 16 bits
      {.args = {"/Ochart.svg", "-cTable.CSV"},
       .valid = true,
       .svg = "chart.svg",
       .csv = "Table.CSV"},
      {.args = {"/O"}, .valid = false, .problem = "/O: a file name must follow"},
      {.args = {"/C"}, .valid = false, .problem = "/C: a file name must follow"},
      {.args = {"/Mnet*,,*.loc,", "/Mfiles"},
       .valid = true,
       .area_masks = {"NET*", "*.LOC", "FILES"}},
      {.args = {"/N2:5020/*"}, .valid = true, .uplink_masks = {"2:5020/*"}},
      // The analyser's other switches, option files and bare words are not switches here.
      {.args = {"/U"}, .valid = false, .problem = "/U: no such switch"},
      {.args = {"/B"}, .valid = false},
      {.args = {"/SA"}, .valid = false},
      {.args = {"/D30"}, .valid = false},
      // Option files: read first, then the switches; a comment after ";",
      // DOS line ends; only the first is read.
      {.args = {"@opts.ini"},
       .valid = true,
       .group_by = GroupBy::uplink,
       .unit_choice = UnitChoice::given,
       .period_days = 7,
       .keep = 3},
      {.args = {"/T14", "@opts.ini"},
       .valid = true,
       .group_by = GroupBy::uplink,
       .unit_choice = UnitChoice::given,
       .period_days = 14,
       .keep = 3},
      {.args = {"@opts.ini", "@bad.ini"},
       .valid = true,
       .group_by = GroupBy::uplink,
       .unit_choice = UnitChoice::given,
       .period_days = 7,
       .keep = 3},
      {.args = {"@bad.ini"}, .valid = false, .problem = "/X: no such switch"},
      {.args = {"@word.ini"},
       .valid = false,
       .problem = "@word.ini: the option file holds a word that is not a switch, or does not end"},
      {.args = {"@missing.ini"},
       .valid = false,
       .problem = "@missing.ini: cannot read the option file: No such file or directory"},
      {.args = {"@"}, .valid = false},
      {.args = {"ORVEN.STA"},
       .valid = false,
       .problem = "ORVEN.STA: not a switch (switches start with / or -)"},
      {.args = {""}, .valid = false, .problem = "an empty argument is not a switch"},
      {.args = {"/"}, .valid = false},
      {.args = {"/A", "/X"}, .valid = false},
  };
  // "missing.ini" is left out on purpose of the files below, so that opening it fails.
  testing::MemEnv fs;
  // Gives uplinks, 7 days and keep 3: the ";" hides /K9 up to the line's end, and the tab before
  // -k3 is skipped. Placed after /T14 on the command line, the file is still read first, so 14
  // days win over its 7.
  fs.files["opts.ini"] = "/L /T7 ; /K9\r\n\t-k3\n";
  // /A is accepted and /X refused, so the problem comes from the switch itself and does not name
  // the file.
  fs.files["bad.ini"] = "/A\n/X\n";
  // No switch is refused here; the bare word stops the reading, and the problem has to come from
  // the look at the option file.
  fs.files["word.ini"] = "/A chart.svg\n";
  for (const Case& c : cases) {
    std::string name;
    // The brackets make an empty argument visible in a failure message, as "[]".
    for (const std::string& a : c.args) name += "[" + a + "]";
    // New for each row, since switches change only what they name and masks from an earlier row
    // would remain.
    PlotSettings s;
    std::string problem;
    // A mismatch ends the whole test, not just the row: the checks below make sense only when the
    // outcome is the expected one.
    ASSERT_EQ(parse_plot_command_line(s, fs, TODAY, c.args, problem), c.valid) << name;
    if (!c.valid) {
      // Rows without a text, such as /E1252, only need to be refused with some problem.
      if (!c.problem.empty()) {
        EXPECT_EQ(problem, c.problem) << name;
      }
      EXPECT_FALSE(problem.empty()) << name;
      // Settings of a refused line are not compared, as they may be half changed: "/T32768" has
      // already set unit_choice.
      continue;
    }
    EXPECT_EQ(s.group_by, c.group_by) << name;
    EXPECT_EQ(s.unit_choice, c.unit_choice) << name;
    EXPECT_EQ(s.period_unit, c.unit) << name;
    // Compared for the other units too: /TW leaves the 30 days alone.
    EXPECT_EQ(s.period_days, c.period_days) << name;
    EXPECT_EQ(s.period_start, c.period_start) << name;
    EXPECT_EQ(s.keep, c.keep) << name;
    EXPECT_EQ(s.code_page, c.code_page) << name;
    EXPECT_EQ(s.svg_name, c.svg) << name;
    EXPECT_EQ(s.csv_name, c.csv) << name;
    // The count comes first and stops the test if wrong, because the loop indexes the stored masks
    // by the expected count.
    ASSERT_EQ(s.area_masks.mask_count, c.area_masks.size()) << name;
    for (std::size_t k = 0; k < c.area_masks.size(); ++k) {
      EXPECT_EQ(s.area_masks.masks[k], c.area_masks[k]) << name;
    }
    // Checked in the /M rows as well, where it must be 0, so the two mask lists cannot be mixed up
    // unnoticed.
    ASSERT_EQ(s.uplink_masks.mask_count, c.uplink_masks.size()) << name;
    for (std::size_t k = 0; k < c.uplink_masks.size(); ++k) {
      EXPECT_EQ(s.uplink_masks.masks[k], c.uplink_masks[k]) << name;
    }
  }
}

}  // namespace
}  // namespace orven
