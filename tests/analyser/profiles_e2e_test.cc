// What differs between the builds: the banner, the width of the numeric
// settings, the path bounds; and what must not differ.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/analyser/analyser_run.h"
#include "tests/analyser/fixture.h"

namespace orven::testing {
namespace {

namespace fs = std::filesystem;

RunResult run_on_fixture(const std::vector<std::string>& args, const std::string& today = TODAY) {
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), golden_fixture());
  RunOptions options;
  options.today = today;
  return run_analyser(dir.path(), args, options);
}

TEST(Profile, Banner) {
  const RunResult r = run_on_fixture({"/A"});
  EXPECT_EQ(without_carriage_returns(r.err), analyser().banner() + "\n");
  EXPECT_EQ(r.err.substr(0, 43), analyser().profile == "os2"
                                     ? "Orven statistics analyser v1.1  Aug 18 1997"
                                     : "Orven statistics analyser v1.1  Aug 17 1997");
}

TEST(Profile, IdleDaysBeyond16Bits) {
  const RunResult d40000 = run_on_fixture({"/D40000"});
  EXPECT_EQ(d40000.status, 0);
  EXPECT_EQ(report_of(d40000), golden(analyser().dos() ? "d40000_dos" : "d_none"));

  const RunResult d65536 = run_on_fixture({"/D65536"});
  if (analyser().dos()) {
    EXPECT_EQ(d65536.status, 99);
    EXPECT_EQ(d65536.out, "");
    EXPECT_EQ(without_carriage_returns(d65536.err), analyser().banner() + "\n" + usage_text());
  } else {
    EXPECT_EQ(d65536.status, 0);
    EXPECT_EQ(report_of(d65536), golden("d_none"));
  }
}

TEST(Profile, PeriodLengthOf65536Days) {
  // DOS keeps 0 and takes 10000 days: one period, clipped to today. The
  // 32-bit builds keep 65536, whose low 16 bits make periods of 0 days:
  // each ends the day before it starts and every record moves it on.
  const RunResult r = run_on_fixture({"/T65536", "/A"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(report_of(r), golden(analyser().dos() ? "t10000" : "t0"));
}

TEST(Profile, SmallNumbersActAlikeInEveryBuild) {
  const RunResult d30 = run_on_fixture({"/D30"}, "1997-09-16 12:00:00");
  EXPECT_EQ(report_of(d30), golden("d30"));
  const RunResult p30 = run_on_fixture({"/P30", "/A"}, "1997-09-10 12:00:00");
  EXPECT_EQ(report_of(p30), golden("p30a"));
  const RunResult t7 = run_on_fixture({"/T7", "/A"});
  EXPECT_EQ(report_of(t7), golden("t7a"));
}

// The statistics file is looked for under ORVEN with a directory that makes
// the path exactly length characters long; a path beyond the build's bound
// counts as not found, and the copy in the current directory is used.
TEST(Profile, StatisticsPathBound) {
  for (const std::size_t length : {79u, 80u, 259u, 260u}) {
    TempDir dir;
    const std::string orven = long_path(dir.path(), length - 10, "o");  // + separator + ORVEN.STA
    fs::create_directories(dir.file(orven));
    write_file(dir.file(orven + "/ORVEN.STA"), record_bytes({.areatag = "IN_ORVEN"}));
    write_file(dir.file("ORVEN.STA"), record_bytes({.areatag = "IN_CURRENT"}));
    RunOptions options;
    options.env["ORVEN"] = orven;
    const RunResult r = run_analyser(dir.path(), {"/U"}, options);
    EXPECT_EQ(r.status, 0) << length;
    const bool fits = length <= analyser().max_path();
    EXPECT_NE(report_of(r).find(fits ? "IN_ORVEN" : "IN_CURRENT"), std::string::npos) << length;
  }
}

// A report file name beyond the bound counts as a file that cannot be
// opened: the report goes to standard output and the file is not made.
TEST(Profile, ReportPathBound) {
  for (const std::size_t length : {79u, 80u, 259u, 260u}) {
    TempDir dir;
    write_file(dir.file("ORVEN.STA"), golden_fixture());
    const std::string name = long_path(dir.path(), length, "r.txt");
    const RunResult r = run_analyser(dir.path(), {"/T7", "/O" + name});
    EXPECT_EQ(r.status, 0) << length;
    const bool fits = length <= analyser().max_path();
    EXPECT_EQ(file_exists(dir.file(name)), fits) << length;
    EXPECT_EQ(report_of(r), fits ? "" : golden("t7a")) << length;
    if (fits) {
      EXPECT_EQ(without_carriage_returns(read_file(dir.file(name))), golden("t7a"));
    }
  }
}

}  // namespace
}  // namespace orven::testing
