// Runs a program of the project as a child process for end-to-end tests:
// arguments, working directory, environment, today's date through
// libfaketime, and the captured standard output, standard error and status.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orven::testing {

struct RunOptions {
  std::vector<std::string> args;
  std::string cwd;  // empty: the test's current directory
  // Variables to set (a value) or to remove (nullopt) for the child.
  std::map<std::string, std::optional<std::string>> env;
  // "Today" for the child, e.g. "1997-08-17 12:00:00" (UTC); empty: the real clock.
  std::string today;
  // Where standard output goes instead of being captured, e.g. "/dev/full".
  std::string stdout_path;
  bool close_stdout = false;
  // Put in front of the command line, e.g. {"strace", "-f", "-o", "/dev/null", ...}.
  std::vector<std::string> prefix;
  std::string stdin_text;
};

struct RunResult {
  int status = -1;  // exit status, or 128 + signal number when killed
  std::string out;
  std::string err;
};

// The child's environment for options ("NAME=value" entries): this
// process's, with TZ=UTC, libfaketime for options.today and options.env.
std::vector<std::string> child_environment(const RunOptions& options);

// libfaketime, loaded into a process that starts others (a shell, strace,
// setpriv), leaves its shared memory and semaphore in /dev/shm, named by
// that process's id: removed once the process pid has been waited for.
void remove_faketime_leftovers(int pid);

// Runs program (a path) with options; fails the current test when it cannot start.
RunResult run_program(const std::string& program, const RunOptions& options);

// The exit statuses of program run with args in cwd, on the real clock
// (libfaketime would take descriptor 1), once with standard output on a
// full device (/dev/full) and once with it closed.
struct UnwritableOutputStatuses {
  int full = -1;
  int closed = -1;
};
UnwritableOutputStatuses run_with_unwritable_output(const std::string& program,
                                                    const std::string& cwd,
                                                    const std::vector<std::string>& args);

// The processor lists to pin a run to with taskset, fewer than this test
// may use: its first one, and its first two where it has more than two.
std::vector<std::string> few_cpu_lists();

// Makes the file at path one the run may not read: the run as nobody where
// the test runs as root (who reads every file), else the file without any
// permission. Its folder must let nobody in.
void deny_reading(const std::string& path, RunOptions& options);

// The program under test named by an environment variable that CTest sets
// (ORVEN_TEST_ANALYSER, ORVEN_TEST_TOOL, ...); fails the test when unset.
std::string program_from_env(const char* variable);

// A command prefix for running the programs under test, from
// ORVEN_TEST_RUNNER (space-separated, e.g. "wine"); empty when unset.
std::vector<std::string> runner_prefix();

// True when the programs run under a runner (wine): cases that need the
// POSIX system underneath (/dev/full, strace, ulimit) are skipped then.
bool under_runner();

// "Today" of the end-to-end tests of the analyser and the chart.
inline constexpr const char* TODAY = "1997-08-17 12:00:00";

// Runs program with args in dir (options.cwd if set), with ORVEN unset and
// today fixed unless options says otherwise, the runner in front of
// options.prefix.
RunResult run_in_dir(const std::string& program, const std::string& dir,
                     const std::vector<std::string>& args, RunOptions options);

// Standard output with CR LF line ends (a Windows build) turned into LF.
std::string without_carriage_returns(const std::string& text);

}  // namespace orven::testing
