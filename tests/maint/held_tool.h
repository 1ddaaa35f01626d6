// `orvenmnt` under strace, held back on entering some system calls so that
// a test can act while the tool waits there: HeldProgram with the tool, in
// a directory of its own, ORVEN unset unless the test sets it, on the real
// clock.
#pragma once

#include <sys/syscall.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/held_program.h"
#include "tests/support/program_runner.h"

namespace orven::testing {

inline constexpr const char* STRACE = STRACE_PATH;

// The calls to hold, on any path or on these (as HeldSyscalls).
struct HeldCalls {
  std::string names;
  std::vector<long> numbers;
  std::vector<std::string> paths = {};
  bool on_leaving = false;
};

// Every rename, that of the new file over the old one among them.
inline HeldCalls renames() {
  HeldCalls calls{"rename,renameat,renameat2", {SYS_renameat, SYS_renameat2}};
#ifdef SYS_rename
  calls.numbers.push_back(SYS_rename);
#endif
  return calls;
}

// Every flush to the disk: the work file's first, then the saved damaged end's.
inline HeldCalls fsyncs() {
  return {"fsync,fdatasync", {SYS_fsync, SYS_fdatasync}};
}

// The opening that creates the file name, held once it is made.
inline HeldCalls creation_of(const std::string& name) {
  return {"openat", {SYS_openat}, {name}, true};
}

inline RunOptions held_tool_options(const std::string& dir, std::vector<std::string> args,
                                    const std::vector<std::string>& environment) {
  RunOptions options;
  options.cwd = dir;
  options.args = std::move(args);
  options.env["ORVEN"] = std::nullopt;
  for (const std::string& entry : environment) {
    const std::size_t equals = entry.find('=');
    options.env[entry.substr(0, equals)] = entry.substr(equals + 1);
  }
  return options;
}

class HeldTool : public HeldProgram {
 public:
  // It runs in dir with `args`; `environment` holds NAME=value entries.
  HeldTool(const std::string& dir, const HeldCalls& calls, const std::string& delay,
           std::optional<int> when = std::nullopt, std::vector<std::string> args = {"-R"},
           const std::vector<std::string>& environment = {})
      : HeldProgram(program_from_env("ORVEN_TEST_TOOL"),
                    held_tool_options(dir, std::move(args), environment),
                    HeldSyscalls{calls.names, calls.numbers, calls.paths, calls.on_leaving}, delay,
                    when) {}
};

}  // namespace orven::testing
