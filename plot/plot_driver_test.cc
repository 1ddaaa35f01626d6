// The driver against files in memory: messages, exit codes, and that a
// failure leaves every output as it was. The program itself, its search
// order and its output are tested end to end in tests/plot.
#include "plot/plot_driver.h"

#include <gtest/gtest.h>

#include "plot/options.h"
#include "tests/support/mem_env.h"
#include "tests/support/records.h"

namespace orven {
namespace {

using testing::MemEnv;

// Two records in two periods of /T7, in ORVEN.STA of the current directory.
MemEnv two_weeks() {
  MemEnv fs;
  // Today is Sunday 17 August 1997, so the weeks of /T7 end on Sundays: the record of the 1st
  // falls in the week ending on the 3rd, that of the 9th in the week ending on the 10th.
  fs.files["ORVEN.STA"] = testing::StatFile()
                              .add({.received = {1, 8, 1997}, .size = 1000, .areatag = "FILES"})
                              .add({.received = {9, 8, 1997}, .size = 5, .areatag = "NEWS"})
                              .bytes();
  return fs;
}

TEST(PlotDriver, WritesTheChartAndTheTable) {
  // The weeks end today, 17 August; the first is cut at the first record,
  // the last, empty, says that nothing came since.
  MemEnv fs = two_weeks();
  // /C adds the table to the chart and does not replace it: with no /O the chart still goes to
  // orven.svg.
  EXPECT_EQ(run_plot(fs, {"/T7", "/Ctable.csv"}, "orvenplt"), PLOT_COMPLETE);
  EXPECT_EQ(fs.err.text(),
            "orvenplt: wrote orven.svg and table.csv: 3 periods of 7 days, 2 groups\n");
  // The statistics file and the two outputs; a temporary left behind would make a fourth.
  EXPECT_EQ(fs.files.size(), 3u);
  EXPECT_EQ(fs.files["orven.svg"].rfind("<?xml", 0), 0u);
  // The last week has no cells but keeps its row, with an empty group and zeros, and only that row
  // has 1 in the running column.
  EXPECT_EQ(fs.files["table.csv"],
            "period_start,period_end,group,files,bytes,running\r\n"
            "1997-08-01,1997-08-03,FILES,1,1000,0\r\n"
            "1997-08-04,1997-08-10,NEWS,1,5,0\r\n"
            "1997-08-11,1997-08-17,,0,0,1\r\n");
}

TEST(PlotDriver, ALineForEachKindOfDataProblem) {
  using testing::StatFile;
  // Shorter than a record, so the remainder of the length divided by the record size is these 40
  // bytes.
  const std::string partial(40, 'x');
  // Each file has one kind of problem, so exactly one line is expected. Out of order means dated
  // before the record just before it: in 9, 1, 1, 9, 2 the date drops twice, though three records
  // lie before the 9th. A record after today does not count as the one before: 2 August following
  // 2150 brings no second line. 29 February 1997 is impossible as 1997 is no leap year, and 1 bad
  // record of 3 is too few for a refusal.
  const struct {
    const char* what;
    std::string file;
    std::string lines;  // after the line of what was written
  } cases[] = {
      {"out of order",
       StatFile()
           .add({.received = {9, 8, 1997}})
           .add({.received = {1, 8, 1997}})
           .add({.received = {1, 8, 1997}})
           .add({.received = {9, 8, 1997}})
           .add({.received = {2, 8, 1997}})
           .bytes(),
       "orvenplt: 2 records out of date order, each counted in the period of its date\n"},
      {"after today",
       StatFile()
           .add({.received = {1, 8, 1997}})
           .add({.received = {18, 8, 1997}})
           .add({.received = {1, 1, 2150}})
           .add({.received = {2, 8, 1997}})
           .bytes(),
       "orvenplt: 2 records dated after today, left out (is a clock wrong?)\n"},
      {"impossible dates, fewer than half",
       StatFile()
           .add({.received = {1, 8, 1997}})
           .add({.received = {29, 2, 1997}})
           .add({.received = {2, 8, 1997}})
           .bytes(),
       "orvenplt: 1 record with impossible dates (a day, month or year out of range), left "
       "out\n"},
      {"a partial last record", StatFile().add({.received = {1, 8, 1997}}).bytes() + partial,
       "orvenplt: a partial last record of 40 bytes, ignored (is the file being written?)\n"},
  };
  for (const auto& c : cases) {
    MemEnv fs;
    fs.files["ORVEN.STA"] = c.file;
    EXPECT_EQ(run_plot(fs, {"/T7"}, "orvenplt"), PLOT_COMPLETE) << c.what;
    const std::string err = fs.err.text();
    // The first line's period count differs between the cases, so only its opening is compared,
    // and the rest of the text must match in full.
    const std::size_t first_line = err.find('\n') + 1;
    EXPECT_EQ(err.rfind("orvenplt: wrote orven.svg: ", 0), 0u) << c.what;
    EXPECT_EQ(err.substr(first_line), c.lines) << c.what;
  }
}

// The file is refused when more than half of its dates are impossible: here 2 * 2 is more than 3,
// while 1 of 2 would still pass. The check comes after the scan and before any output is opened,
// so no chart appears.
TEST(PlotDriver, AFileOfImpossibleDatesIsRefused) {
  MemEnv fs;
  fs.files["ORVEN.STA"] = testing::StatFile()
                              .add({.received = {1, 8, 1997}})
                              .add({.received = {0, 8, 1997}})
                              .add({.received = {1, 13, 1997}})
                              .bytes();
  EXPECT_EQ(run_plot(fs, {}, "orvenplt"), PLOT_FAILED);
  EXPECT_EQ(fs.err.text(),
            "Fatal : ORVEN.STA does not look like a statistics file: 2 of 3 records have "
            "impossible dates\n");
  EXPECT_EQ(fs.files.count("orven.svg"), 0u);
}

// With the second write failing, the chart is already complete in its temporary. It still does not
// replace the old one, because write_outputs() commits nothing until every output has been
// finished.
TEST(PlotDriver, AFailedWriteChangesNoOutput) {
  // The chart is written out first (write 1), then the table (write 2):
  // a failure of either leaves both targets as they were.
  for (const int failing : {1, 2}) {
    MemEnv fs = two_weeks();
    fs.files["orven.svg"] = "old chart";
    fs.files["table.csv"] = "old table";
    fs.fail_write = failing;
    EXPECT_EQ(run_plot(fs, {"/T7", "/Ctable.csv"}, "orvenplt"), PLOT_FAILED);
    const std::string failed = failing == 1 ? "orven.svg" : "table.csv";
    EXPECT_EQ(fs.err.text(),
              "Fatal : cannot write " + failed + ": " + Status::error(ENOSPC).text() + "\n");
    // The statistics file and the two old outputs.
    EXPECT_EQ(fs.files.size(), 3u) << "no temporary left";
    EXPECT_EQ(fs.files["orven.svg"], "old chart");
    EXPECT_EQ(fs.files["table.csv"], "old table");
  }
}

// Each case ends before the first commit, though not always before the first write: where the
// table is refused, the chart has already been written to its temporary, and that must go too.
TEST(PlotDriver, Failures) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    // A plain function pointer is enough, since the lambdas capture nothing; each changes the
    // files of two_weeks() before the run.
    void (*arrange)(MemEnv&);
    std::string err;
  } cases[] = {
      {"no statistics file",
       {"/A"},
       [](MemEnv& fs) { fs.files.clear(); },
       "Fatal : cannot find ORVEN.STA\nLooked for ORVEN.STA as /opt/orven/ORVEN.STA (beside the "
       "program) and ORVEN.STA (in the current directory), ORVEN being unset; set ORVEN to the "
       "folder that holds it\n"},
      {"read error",
       {"/A"},
       [](MemEnv& fs) { fs.fail_read = 1; },
       Status::error(EIO).text() + "\nCannot read the statistics file ORVEN.STA\n"},
      {"the chart over the statistics file",
       {"/OORVEN.STA"},
       [](MemEnv&) {},
       "Fatal : ORVEN.STA is the statistics file\n"},
      {"the table over the statistics file",
       {"/CORVEN.STA"},
       [](MemEnv&) {},
       "Fatal : ORVEN.STA is the statistics file\n"},
      {"the chart and the table one file",
       {"/Corven.svg"},
       [](MemEnv&) {},
       "Fatal : the chart and the table would be one file: orven.svg\n"},
  };
  for (const auto& c : cases) {
    MemEnv fs = two_weeks();
    // Copied before arrange() runs, so that it holds the data as first set up.
    const std::string data = fs.files["ORVEN.STA"];
    c.arrange(fs);
    EXPECT_EQ(run_plot(fs, c.args, "orvenplt"), PLOT_FAILED) << c.what;
    EXPECT_EQ(fs.err.text(), c.err) << c.what;
    EXPECT_EQ(fs.files.count("orven.svg"), 0u) << c.what;
    // The first case removes the file. Without this check, operator[] would put an empty ORVEN.STA
    // into the map and the comparison would fail.
    if (fs.files.count("ORVEN.STA") != 0) {
      EXPECT_EQ(fs.files["ORVEN.STA"], data) << c.what;
    }
  }
}

TEST(PlotDriver, WithoutArgumentsTheDefaults) {
  // Without /T, a span of 17 days in days; the option file's switches
  // count as given.
  const struct {
    // The mask /MNEWS leaves one group but does not shorten the span, which still starts at the
    // FILES record of 1 August: 17 days or 3 weeks, where starting at the NEWS record of the 9th
    // would give 9 days or 2 weeks. A /T after @opts replaces the /T7 read from the file.
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{}, "orvenplt: wrote orven.svg: 17 periods of 1 day, 2 groups\n"},
      {{"@opts"}, "orvenplt: wrote chart.svg: 3 periods of 7 days, 1 group\n"},
      {{"@opts", "/T1"}, "orvenplt: wrote chart.svg: 17 periods of 1 day, 1 group\n"},
      {{"@opts", "/TM"}, "orvenplt: wrote chart.svg: 1 period of 1 month, 1 group\n"},
  };
  for (const auto& c : cases) {
    MemEnv fs = two_weeks();
    // Covers the forms an option file may take: two switches on a line, both kinds of line end,
    // and a remark after a semicolon. The file is there in the first case too, but is not read
    // unless an argument names it.
    fs.files["opts"] = "/T7 /Ochart.svg\r\n/MNEWS ; the news only\n";
    EXPECT_EQ(run_plot(fs, c.args, "orvenplt"), PLOT_COMPLETE);
    EXPECT_EQ(fs.err.text(), c.err);
    // The statistics file, the option file and the chart.
    EXPECT_EQ(fs.files.size(), 3u);
    const std::string chart = c.args.empty() ? "orven.svg" : "chart.svg";
    EXPECT_EQ(fs.files[chart].rfind("<?xml", 0), 0u) << chart;
  }
}

// The command line is parsed before the statistics file is looked for, so a bad switch stops the
// run with nothing written. The line naming the problem comes first and the whole usage follows,
// both on standard error. /K21 is the first value above the range.
TEST(PlotDriver, UsageOnInvalidSwitchesAfterTheirProblem) {
  const struct {
    std::vector<std::string> args;
    std::string problem;
  } cases[] = {
      {{"/A", "/X"}, "orvenplt: /X: no such switch\n"},
      {{"chart.svg"}, "orvenplt: chart.svg: not a switch (switches start with / or -)\n"},
      {{"/K21"}, "orvenplt: /K21: keep 1 to 20 series\n"},
      {{"@missing"},
       "orvenplt: @missing: cannot read the option file: " + Status::error(ENOENT).text() + "\n"},
  };
  for (const auto& c : cases) {
    MemEnv fs = two_weeks();
    EXPECT_EQ(run_plot(fs, c.args, "orvenplt"), PLOT_FAILED);
    EXPECT_EQ(fs.err.text(), c.problem + std::string(plot_usage()));
    // Only the statistics file: even the valid /A before /X brings no chart.
    EXPECT_EQ(fs.files.size(), 1u);
  }
}

// A request for help is answered before the switches are parsed or any file is opened, wherever it
// stands among the arguments. It counts as a complete run, so the usage goes to standard output
// and standard error stays empty, unlike the usage after a bad switch.
TEST(PlotDriver, HelpOnStandardOutput) {
  MemEnv fs = two_weeks();
  EXPECT_EQ(run_plot(fs, {"/K10", "--help"}, "orvenplt"), PLOT_COMPLETE);
  EXPECT_EQ(fs.out.text(), plot_usage());
  EXPECT_EQ(fs.err.text(), "");
  EXPECT_EQ(fs.files.size(), 1u);
}

}  // namespace
}  // namespace orven
