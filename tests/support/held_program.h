// A program under strace, held back on entering some system calls so that
// a test can act (send a signal, change a file) while it waits there.
// Started by hand rather than through run_program: the test has to know
// the program's pid while it runs.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

namespace orven::testing {

inline constexpr const char* STRACE_PATH = "/usr/bin/strace";

// The calls to hold: as strace names them, and as /proc/<pid>/syscall
// numbers them.
struct HeldSyscalls {
  std::string names;
  std::vector<long> numbers;
  // Only the calls on these paths (strace -P): a descriptor is matched by
  // its full path, a file made later by its name as the program gives it.
  std::vector<std::string> paths;
  // Held on leaving the call instead of on entering it: after a creation,
  // the file is there and the program has not gone on.
  bool on_leaving = false;
};

class HeldProgram {
 public:
  // Runs options.prefix, program and options.args in options.cwd, with
  // options.env and options.today as run_program does; every one of
  // `calls` is held by `delay` on entry, or only the when-th.
  HeldProgram(const std::string& program, const RunOptions& options, const HeldSyscalls& calls,
              const std::string& delay, std::optional<int> when = std::nullopt);
  // Kills and reaps whatever still runs.
  ~HeldProgram();
  HeldProgram(const HeldProgram&) = delete;
  HeldProgram& operator=(const HeldProgram&) = delete;

  // Waits until the program is stopped at one of the calls and `also`
  // holds (strace stops it for a moment at every traced call, held or not:
  // `also` tells the held one); false when it ended first.
  bool wait_until_held(const std::function<bool()>& also = [] { return true; });
  // True while it is still stopped there.
  bool held() const;
  // The program itself (not strace), once held.
  pid_t pid() const { return program_; }
  // Waits for the end: strace's status (the program's, 128 + the signal
  // that ended it) and what it wrote.
  RunResult finish();

 private:
  std::vector<long> numbers_;
  TempDir capture_;
  pid_t strace_ = -1;
  pid_t program_ = -1;
  int wstatus_ = 0;
  bool ended_ = false;
};

}  // namespace orven::testing
