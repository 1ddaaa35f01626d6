// Runs the platform layer's test program (env_probe.cc)
// the way the end-to-end suites run the real programs.
#include <gtest/gtest.h>

#include "tests/support/program_runner.h"

namespace orven::testing {
namespace {

// Replaces any prefix in options with the runner's, and drops carriage returns so that one
// expected text serves both the POSIX and the Windows build.
RunResult probe(RunOptions options) {
  options.prefix = runner_prefix();
  RunResult result = run_program(program_from_env("ORVEN_TEST_PROBE"), options);
  result.out = without_carriage_returns(result.out);
  return result;
}

TEST(EnvProbeTest, TodayIsTheHarnessesFixedDate) {
  // The times near midnight would show a shift by a time zone as a wrong day; 29 February checks a
  // leap day.
  for (const char* today : {"1997-08-17 12:00:00", "2000-02-29 23:59:00", "1980-01-01 00:00:01"}) {
    RunOptions options;
    options.today = today;
    const RunResult result = probe(options);
    EXPECT_EQ(result.status, 0) << today;
    const std::string t = today;
    // Reorders yyyy-mm-dd into the probe's dd.mm.yyyy: "1997-08-17" gives "date 17.08.1997".
    const std::string expected =
        "date " + t.substr(8, 2) + "." + t.substr(5, 2) + "." + t.substr(0, 4) + "\n";
    EXPECT_EQ(result.out, expected) << today;
    EXPECT_EQ(result.err, "");
  }
}

TEST(EnvProbeTest, ArgumentsAndVariablesArriveUnchanged) {
  RunOptions options;
  options.today = "1997-08-17 12:00:00";
  // Arguments that quoting or wildcard expansion on the way could split, drop or alter: a space,
  // an empty string, a quote, a trailing backslash, non-ASCII bytes and a mask.
  options.args = {"/A", "two words", "", "quote\"d", "back\\slash\\", "caf\xc3\xa9", "-P*,?"};
  options.env["ORVEN"] = "C:\\STATS\\";
  const RunResult result = probe(options);
  std::string expected = "date 17.08.1997\n";
  for (const std::string& arg : options.args) expected += "arg " + arg + "\n";
  expected += "ORVEN C:\\STATS\\\n";
  EXPECT_EQ(result.out, expected);
  // The exit status is the number of arguments.
  EXPECT_EQ(result.status, static_cast<int>(options.args.size()));
}

}  // namespace
}  // namespace orven::testing
