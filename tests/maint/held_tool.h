// `orvenmnt -R` under strace, held back on entering some system calls so
// that a test can act while the tool waits there. Started by hand rather
// than through run_tool: the test has to know strace's pid to find the tool
// while it runs.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

namespace orven::testing {

inline constexpr const char* STRACE = "/usr/bin/strace";

// The calls to hold: as strace names them, and as /proc/<pid>/syscall
// numbers them (one this machine lacks has no number).
struct HeldCalls {
  std::string names;
  std::vector<long> numbers;
};

class HeldTool {
 public:
  // Every one of `calls` is held by `delay` on entry, or only the when-th.
  // It runs in dir with `args`, ORVEN unset unless `environment` (NAME=value
  // entries added to the test's own) sets it.
  HeldTool(const std::string& dir, const HeldCalls& calls, const std::string& delay,
           std::optional<int> when = std::nullopt, std::vector<std::string> args = {"-R"},
           const std::vector<std::string>& environment = {});
  // Kills and reaps whatever still runs, so that no test leaves it behind.
  ~HeldTool();
  HeldTool(const HeldTool&) = delete;
  HeldTool& operator=(const HeldTool&) = delete;

  // Waits until the tool is stopped at one of the calls; false when it
  // ended first.
  bool wait_until_held();
  // True while it is still stopped there.
  bool held() const { return tool_ > 0 && stopped_at_call(tool_); }
  // The tool's process, once held.
  pid_t pid() const { return tool_; }
  // Waits for the end: strace's status (the tool's) and what it wrote.
  RunResult finish();

 private:
  bool stopped_at_call(pid_t pid) const;

  std::vector<long> numbers_;
  TempDir capture_;
  pid_t strace_ = -1;
  pid_t tool_ = -1;
  int wstatus_ = 0;
  bool ended_ = false;
};

}  // namespace orven::testing
