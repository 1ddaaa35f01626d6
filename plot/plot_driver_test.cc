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
  fs.files["ORVEN.STA"] = testing::StatFile()
                              .add({.received = {1, 8, 1997}, .size = 1000, .areatag = "FILES"})
                              .add({.received = {9, 8, 1997}, .size = 5, .areatag = "NEWS"})
                              .bytes();
  return fs;
}

TEST(PlotDriver, WritesTheChartAndTheTable) {
  MemEnv fs = two_weeks();
  EXPECT_EQ(run_plot(fs, {"/T7", "/Ctable.csv"}, "orvenplt"), PLOT_COMPLETE);
  EXPECT_EQ(fs.err.text(),
            "orvenplt: wrote orven.svg and table.csv: 2 periods of 7 days, 2 groups\n");
  EXPECT_EQ(fs.files.size(), 3u);
  EXPECT_EQ(fs.files["orven.svg"].rfind("<?xml", 0), 0u);
  EXPECT_EQ(fs.files["table.csv"],
            "period_start,period_end,group,files,bytes,running\r\n"
            "1997-08-01,1997-08-07,FILES,1,1000,0\r\n"
            "1997-08-08,1997-08-14,NEWS,1,5,0\r\n");
}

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
    EXPECT_EQ(fs.files.size(), 3u) << "no temporary left";
    EXPECT_EQ(fs.files["orven.svg"], "old chart");
    EXPECT_EQ(fs.files["table.csv"], "old table");
  }
}

TEST(PlotDriver, Failures) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    void (*arrange)(MemEnv&);
    std::string err;
  } cases[] = {
      {"no statistics file",
       {"/A"},
       [](MemEnv& fs) { fs.files.clear(); },
       "Fatal : cannot find ORVEN.STA\n"},
      {"read error",
       {"/A"},
       [](MemEnv& fs) { fs.fail_read = 1; },
       Status::error(EIO).text() + "\n"},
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
    const std::string data = fs.files["ORVEN.STA"];
    c.arrange(fs);
    EXPECT_EQ(run_plot(fs, c.args, "orvenplt"), PLOT_FAILED) << c.what;
    EXPECT_EQ(fs.err.text(), c.err) << c.what;
    EXPECT_EQ(fs.files.count("orven.svg"), 0u) << c.what;
    if (fs.files.count("ORVEN.STA") != 0) {
      EXPECT_EQ(fs.files["ORVEN.STA"], data) << c.what;
    }
  }
}

TEST(PlotDriver, WithoutArgumentsTheDefaults) {
  // One period of 30 days, both records in it, folded into orven.svg only;
  // the option file's switches count as given.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{}, "orvenplt: wrote orven.svg: 1 period of 30 days, 2 groups\n"},
      {{"@opts"}, "orvenplt: wrote chart.svg: 2 periods of 7 days, 1 group\n"},
      {{"@opts", "/T1"}, "orvenplt: wrote chart.svg: 2 periods of 1 day, 1 group\n"},
  };
  for (const auto& c : cases) {
    MemEnv fs = two_weeks();
    fs.files["opts"] = "/T7 /Ochart.svg\r\n/MNEWS ; the news only\n";
    EXPECT_EQ(run_plot(fs, c.args, "orvenplt"), PLOT_COMPLETE);
    EXPECT_EQ(fs.err.text(), c.err);
    EXPECT_EQ(fs.files.size(), 3u);
    const std::string chart = c.args.empty() ? "orven.svg" : "chart.svg";
    EXPECT_EQ(fs.files[chart].rfind("<?xml", 0), 0u) << chart;
  }
}

TEST(PlotDriver, UsageOnInvalidSwitches) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/A", "/X"}, {"chart.svg"}, {"@missing"}}) {
    MemEnv fs = two_weeks();
    EXPECT_EQ(run_plot(fs, args, "orvenplt"), PLOT_FAILED);
    EXPECT_EQ(fs.err.text(), plot_usage());
    EXPECT_EQ(fs.files.size(), 1u);
  }
}

}  // namespace
}  // namespace orven
