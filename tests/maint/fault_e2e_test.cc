// Faults injected into the real program from outside: strace makes the Nth
// call of one system call fail, for every N that occurs in a run; kill -9
// stops a rearrangement at moments spread over its run. After each run
// ORVEN.STA must be byte for byte the old file or the complete new one, the
// exit status 0 only with the new one, and no swap file may be left.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <tuple>

#include "tests/maint/tool_run.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace orven::testing {
namespace {

constexpr const char* STRACE = "/usr/bin/strace";

// Records out of order, some invalid, some in the future, some in an area
// that -Pjunk removes (so that removal lines are written before the file
// is replaced).
std::string fixture(int n) {
  std::mt19937 random(5);
  StatFile file;
  for (int k = 0; k < n; ++k) {
    const auto day = static_cast<std::uint16_t>(1 + random() % 32);
    const auto month = static_cast<std::uint16_t>(1 + random() % 12);
    const auto year = static_cast<std::uint16_t>(1990 + random() % 12);
    file.add({.received = {day, month, year},
              .size = static_cast<std::uint32_t>(k),
              .areatag = k % 50 == 7 ? "junk" : "files"});
  }
  return file.bytes();
}

const std::vector<std::string> ARGS = {"-R", "-Pjunk"};

// What a run may leave: the old file or the new one, and which one the
// exit status promises. 99 (standard output failed, perhaps after the
// replacement) and a killed run promise neither.
void expect_old_or_new(const TempDir& dir, int status, const std::string& old_bytes,
                       const std::string& new_bytes, const std::string& label) {
  const std::string now = read_file(dir.file("ORVEN.STA"));
  ASSERT_TRUE(now == old_bytes || now == new_bytes) << label << ": status " << status;
  if (status == 0) {
    EXPECT_TRUE(now == new_bytes) << label;
  } else if (status != 99 && status < 128) {
    EXPECT_TRUE(now == old_bytes) << label << ": status " << status;
  }
  EXPECT_FALSE(file_exists(dir.file("TMP$$TMP.TMP"))) << label;
}

// strace on the calls that concern the tool's own files: the statistics,
// work and swap files, their directory and standard output (a file in the
// directory). The calls of the dynamic loader are left alone: a program
// that cannot even start proves nothing. The sanitizers' leak check cannot
// run under ptrace and would fail a complete run at its exit.
RunOptions under_strace(const TempDir& dir, std::vector<std::string> strace_args) {
  RunOptions options;
  options.prefix = {STRACE, "-f"};
  // Each name as the tool uses it and as a descriptor of the file resolves.
  for (const char* name : {"ORVEN.STA", "ORVEN.~TA", "TMP$$TMP.TMP"}) {
    options.prefix.insert(options.prefix.end(), {"-P", name, "-P", dir.file(name)});
  }
  options.prefix.insert(options.prefix.end(), {"-P", ".", "-P", dir.path()});
  options.prefix.insert(options.prefix.end(), {"-P", dir.file("stdout")});
  options.prefix.insert(options.prefix.end(), strace_args.begin(), strace_args.end());
  options.stdout_path = dir.file("stdout");
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.env["ASAN_OPTIONS"] = std::string(asan != nullptr ? asan : "") + ":detect_leaks=0";
  return options;
}

// Calls of the system calls in `set` made by one complete run.
int count_calls(const std::string& set, const std::string& old_bytes) {
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), old_bytes);
  const std::string trace = dir.file("trace");
  const RunResult r =
      run_tool(dir.path(), ARGS, under_strace(dir, {"-o", trace, "-e", "trace=" + set}));
  EXPECT_EQ(r.status, 0);
  std::istringstream lines(read_file(trace));
  int calls = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("resumed>") != std::string::npos) continue;
    std::istringstream words(line);
    std::string pid, call;
    words >> pid >> call;
    const std::size_t paren = call.find('(');
    if (paren != std::string::npos &&
        ("," + set + ",").find("," + call.substr(0, paren) + ",") != std::string::npos) {
      ++calls;
    }
  }
  return calls;
}

// A set of system calls, and the error its calls fail with.
class InjectedFault : public ::testing::TestWithParam<std::tuple<std::string, std::string>> {};

TEST_P(InjectedFault, EveryFailingCallLeavesTheOldOrTheNewFile) {
  if (!runs_natively()) GTEST_SKIP() << "strace runs native programs only";
  if (::access(STRACE, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  const auto& [set, error] = GetParam();
  // Large enough to take several reads of the tool's blocks.
  const std::string old_bytes = fixture(4000);
  std::string new_bytes;
  {
    TempDir dir;
    write_file(dir.file("ORVEN.STA"), old_bytes);
    ASSERT_EQ(run_tool(dir.path(), ARGS).status, 0);
    new_bytes = read_file(dir.file("ORVEN.STA"));
    ASSERT_NE(new_bytes, old_bytes);
  }
  const int calls = count_calls(set, old_bytes);
  RecordProperty("calls", calls);
  int failed_runs = 0;
  for (int n = 1; n <= calls + 1; ++n) {
    TempDir dir;
    write_file(dir.file("ORVEN.STA"), old_bytes);
    const RunResult r = run_tool(
        dir.path(), ARGS,
        under_strace(dir, {"-o", "/dev/null", "-e",
                           "inject=" + set + ":error=" + error + ":when=" + std::to_string(n)}));
    expect_old_or_new(dir, r.status, old_bytes, new_bytes,
                      set + " call " + std::to_string(n) + " failing with " + error);
    if (n == calls + 1) {
      EXPECT_EQ(r.status, 0) << "a run without a fault";
    }
    if (r.status != 0) ++failed_runs;
  }
  // The faults did reach the tool (calls it cannot do without exist).
  if (calls > 0 && set != "close" && set != "unlink") {
    EXPECT_GT(failed_runs, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    SystemCalls, InjectedFault,
    ::testing::Combine(::testing::Values("read", "write", "openat", "fsync,fdatasync",
                                         "rename,renameat,renameat2", "ftruncate", "close",
                                         "flock,fcntl", "unlink", "newfstatat", "chmod,fchmodat",
                                         "fchmod,fchown"),
                       ::testing::Values("EIO", "ENOSPC", "EACCES")),
    [](const ::testing::TestParamInfo<std::tuple<std::string, std::string>>& param) {
      const std::string& set = std::get<0>(param.param);
      return set.substr(0, set.find(',')) + "_" + std::get<1>(param.param);
    });

// Starts the tool in dir, kills it after `delay`; the exit status, or 128 +
// the signal when it was killed first.
int run_and_kill(const std::string& program, const std::string& dir,
                 std::chrono::microseconds delay) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string_view(*e).substr(0, 6) != "ORVEN=") env_text.emplace_back(*e);
  }
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_text = {program};
  argv_text.insert(argv_text.end(), ARGS.begin(), ARGS.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (::chdir(dir.c_str()) != 0 || null < 0) ::_exit(126);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  std::this_thread::sleep_for(delay);
  ::kill(pid, SIGKILL);
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

TEST(KilledRearrangement, AnyMomentLeavesTheOldOrTheNewFile) {
  if (!runs_natively()) GTEST_SKIP() << "kills a native child process";
  const std::string program = program_from_env("ORVEN_TEST_TOOL");
  const std::string old_bytes = fixture(20000);
  std::string new_bytes;
  std::chrono::microseconds duration{};
  {
    TempDir dir;
    write_file(dir.file("ORVEN.STA"), old_bytes);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(run_tool(dir.path(), ARGS).status, 0);
    duration = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    new_bytes = read_file(dir.file("ORVEN.STA"));
  }
  // Moments spread over a little more than a whole run, so that some runs
  // are killed while reading, writing or renaming and some complete.
  constexpr int TRIALS = 30;
  int killed_with_old = 0;
  int killed_with_new = 0;
  for (int k = 0; k < TRIALS; ++k) {
    TempDir dir;
    write_file(dir.file("ORVEN.STA"), old_bytes);
    const auto delay = duration * k * 5 / (4 * TRIALS);
    const int status = run_and_kill(program, dir.path(), delay);
    ASSERT_NE(status, 126);
    ASSERT_NE(status, 127);
    expect_old_or_new(dir, status, old_bytes, new_bytes,
                      "killed after " + std::to_string(delay.count()) + " us");
    if (status == 128 + SIGKILL) {
      ++(read_file(dir.file("ORVEN.STA")) == old_bytes ? killed_with_old : killed_with_new);
    }
  }
  RecordProperty("killed_with_old", killed_with_old);
  RecordProperty("killed_with_new", killed_with_new);
}

}  // namespace
}  // namespace orven::testing
