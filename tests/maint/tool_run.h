// Running the maintenance tool under test (ORVEN_TEST_TOOL) in a directory
// of its own: the statistics file is found in the current directory, ORVEN
// is unset, and the runner prefix (e.g. wine) goes in front.
#pragma once

#include <string>
#include <vector>

#include "common/stat_rec.h"
#include "tests/support/program_runner.h"

namespace orven::testing {

// "Today" of most cases.
inline constexpr const char* AUGUST_15_1997 = "1997-08-15 12:00:00";

// options.args and options.cwd are set from the arguments; ORVEN is unset
// unless options.env names it; a prefix already in options (strace) goes
// before the runner prefix.
RunResult run_tool(const std::string& cwd, const std::vector<std::string>& args,
                   RunOptions options = {});

// True when the tool runs natively, so POSIX-only checks apply (strace,
// permission bits, /dev/full, POSIX paths in ORVEN).
bool runs_natively();

// Options for a run on that day (empty: the real clock).
inline RunOptions on_day(const char* today) {
  RunOptions options;
  options.today = today;
  return options;
}
// The same with standard output going to /dev/full, or closed.
inline RunOptions on_day_to_full_disk(const char* today) {
  RunOptions options = on_day(today);
  options.stdout_path = "/dev/full";
  return options;
}
inline RunOptions on_day_without_stdout(const char* today) {
  RunOptions options = on_day(today);
  options.close_stdout = true;
  return options;
}

// The usage text that the tool writes to standard output (golden/usage.txt).
std::string usage_text();

// The line the tool prints for a result code.
std::string result_line(int code);

// Standard output of a run as the tool writes it on POSIX.
inline std::string out_of(const RunResult& r) {
  return without_carriage_returns(r.out);
}

}  // namespace orven::testing
