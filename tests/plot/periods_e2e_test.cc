// The chart's periods against the calendar: the table of the program read
// back by Python's csv module and checked against the records, which
// check_table.py reads from ORVEN.STA itself; and the lines that say what
// was wrong with the records.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/plot/plot_run.h"

namespace orven::testing {
namespace {

// Fifty files in January and fifty in June 1997, on days spread over each
// month, in three areas; a few out of order.
std::string january_and_june() {
  const char* const tags[] = {"NODELIST", "files", "R50.SOFT"};
  StatFile f;
  for (const std::uint16_t month : {std::uint16_t{1}, std::uint16_t{6}}) {
    for (std::uint32_t k = 0; k < 50; ++k) {
      const auto day = static_cast<std::uint16_t>(1 + (k * 29 / 50 + (k % 7 == 3 ? 20 : 0)) % 30);
      f.add({.uplink = {2, 5020, static_cast<std::uint16_t>(52 + k % 2), 0},
             .received = {day, month, 1997},
             .size = 1000 + k * 7919,
             .areatag = tags[k % 3]});
    }
  }
  return f.bytes();
}

// Runs check_table.py on the table of a run; its verdict.
void expect_table_holds_the_records(const std::string& dir, const std::string& stat_file,
                                    std::vector<std::string> args, const std::string& first_day,
                                    RunOptions options = {}) {
  std::string name;
  for (const std::string& a : args) name += a + " ";
  args.insert(args.end(), {"/K9", "/C" + dir + "/table.csv"});
  const RunResult plot = run_plot(dir, args, std::move(options));
  ASSERT_EQ(plot.status, 0) << name << plot.err;
  RunOptions python;
  python.args = {std::string(ORVEN_PLOT_TEST_DIR) + "/check_table.py", stat_file,
                 dir + "/table.csv", "1997-08-17"};
  if (!first_day.empty()) python.args.push_back(first_day);
  if (name.find("/L") != std::string::npos) python.args.push_back("--uplinks");
  const RunResult check = run_program("/usr/bin/python3", python);
  EXPECT_EQ(check.status, 0) << name << "\n" << check.out << check.err;
}

TEST(CalendarPeriods, EveryRecordIsInThePeriodOfItsDate) {
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), january_and_june());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/T7"}, {"/T10", "/L"}, {"/TW"}, {"/TM"}, {"/TY"}, {}}) {
    expect_table_holds_the_records(dir.path(), dir.file("ORVEN.STA"), args, "");
  }
  // 15 April 1997 is 124 days before today; 10000 days reach back before
  // the earliest record.
  expect_table_holds_the_records(dir.path(), dir.file("ORVEN.STA"), {"/T7", "/P124"}, "1997-04-15");
  expect_table_holds_the_records(dir.path(), dir.file("ORVEN.STA"), {"/TM", "/P10000"}, "");
  // The sample: its first record is of 1 January 1997, a year back
  // reaches before it.
  RunOptions sample;
  sample.env["ORVEN"] = examples_dir();
  expect_table_holds_the_records(dir.path(), examples_dir() + "/ORVEN.STA", {"/L", "/T7", "/P365"},
                                 "", sample);
}

TEST(CalendarPeriods, ALineForEachKindOfDataProblem) {
  StatFile f;
  f.add({.received = {1, 8, 1997}});
  f.add({.received = {5, 8, 1997}});
  f.add({.received = {3, 8, 1997}});   // out of order
  f.add({.received = {18, 8, 1997}});  // after today
  f.add({.received = {1, 1, 2150}});   // after today
  f.add({.received = {31, 9, 1997}});  // impossible
  f.add({.received = {2, 8, 1997}});   // out of order
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), f.bytes() + std::string(50, '\x11'));
  const RunResult r = run_plot(dir.path(), {"/T7", "/Ctable.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(without_carriage_returns(r.err),
            "orvenplt: wrote orven.svg and table.csv: 3 periods of 7 days, 1 group\n"
            "orvenplt: 2 records out of date order, each counted in the period of its date\n"
            "orvenplt: 2 records dated after today, left out (is a clock wrong?)\n"
            "orvenplt: 1 record with impossible dates (a day, month or year out of range), "
            "left out\n"
            "orvenplt: a partial last record of 50 bytes, ignored (is the file being written?)\n");
  EXPECT_EQ(read_file(dir.file("table.csv")),
            "period_start,period_end,group,files,bytes,running\r\n"
            "1997-08-01,1997-08-03,AREA,3,3000,0\r\n"
            "1997-08-04,1997-08-10,AREA,1,1000,0\r\n"
            "1997-08-11,1997-08-17,,0,0,1\r\n");
}

TEST(CalendarPeriods, AFileOfRandomBytesIsRefused) {
  std::string noise(100 * 82, '\0');
  std::uint32_t seed = 1997;
  for (char& c : noise) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 24);
  }
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), noise);
  const RunResult r = run_plot(dir.path(), {"/Ctable.csv"});
  EXPECT_EQ(r.status, 99);
  const std::string err = without_carriage_returns(r.err);
  EXPECT_NE(err.find("ORVEN.STA does not look like a statistics file: "), std::string::npos) << err;
  EXPECT_NE(err.find(" of 100 records have impossible dates\n"), std::string::npos) << err;
  EXPECT_FALSE(file_exists(dir.file("orven.svg")));
  EXPECT_FALSE(file_exists(dir.file("table.csv")));
}

}  // namespace
}  // namespace orven::testing
