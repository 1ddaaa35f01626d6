// -R reads ORVEN.STA twice: once for the sort keys, then for the records
// themselves, in their new order, as it writes the new file. What may come
// between the two, and the swap file that holds the records instead when
// memory is short, run as the real program.
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "tests/maint/tool_run.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace orven::testing {
namespace {

constexpr const char* STRACE = "/usr/bin/strace";

// Records out of date order, some in an area that -Pjunk removes, some
// tags in lower case (upper-cased when masks are given).
std::string shuffled_records(std::uint32_t n) {
  std::mt19937 random(13);
  StatFile file;
  for (std::uint32_t k = 0; k < n; ++k) {
    file.add({.received = {static_cast<std::uint16_t>(1 + random() % 28),
                           static_cast<std::uint16_t>(1 + random() % 12),
                           static_cast<std::uint16_t>(1990 + random() % 8)},
              .size = k,
              .areatag = k % 41 == 3  ? "junk"
                         : k % 7 == 0 ? "Files"
                                      : "FILES"});
  }
  return file.bytes();
}

std::string first_line(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// True while pid is stopped by its tracer on entering the removal of a name.
bool stopped_at_unlink(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::istringstream call(first_line(proc + "/syscall"));
  long number = -1;
  if (!(call >> number)) return false;
  const bool unlink = number == SYS_unlinkat
#ifdef SYS_unlink
                      || number == SYS_unlink
#endif
      ;
  if (!unlink) return false;
  std::ifstream status(proc + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("State:", 0) == 0) return line.find("t (tracing stop)") != std::string::npos;
  }
  return false;
}

// `orvenmnt -R` in dir under strace, held back by `delay` when it first
// removes a name: that of a work file left over, once the keys are sorted
// and before the new file is made and written.
class HeldBeforeTheWorkFile {
 public:
  HeldBeforeTheWorkFile(const std::string& dir, const std::string& delay) {
    std::vector<std::string> env_text;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string_view entry(*e);
      if (entry.rfind("ORVEN=", 0) != 0 && entry.rfind("ASAN_OPTIONS=", 0) != 0) {
        env_text.emplace_back(entry);
      }
    }
    // The leak check cannot run under ptrace and would fail the run at its exit.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env_text.push_back("ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") +
                       ":detect_leaks=0");
    std::vector<char*> envp;
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string unlinks = "unlink,unlinkat";
    std::vector<std::string> argv_text = {STRACE,
                                          "-f",
                                          "-o",
                                          "/dev/null",
                                          "-e",
                                          "trace=" + unlinks,
                                          "-e",
                                          "inject=" + unlinks + ":delay_enter=" + delay + ":when=1",
                                          program_from_env("ORVEN_TEST_TOOL"),
                                          "-R"};
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out = capture_.file("stdout");
    const std::string err = capture_.file("stderr");
    strace_ = ::fork();
    if (strace_ == 0) {
      const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (::chdir(dir.c_str()) != 0 || out_fd < 0 || err_fd < 0) ::_exit(126);
      ::dup2(out_fd, 1);
      ::dup2(err_fd, 2);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    if (strace_ < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
  }
  ~HeldBeforeTheWorkFile() {
    if (!ended_ && strace_ > 0) {
      if (tool_ > 0) ::kill(tool_, SIGKILL);
      ::kill(strace_, SIGKILL);
      static_cast<void>(finish());
    }
  }
  HeldBeforeTheWorkFile(const HeldBeforeTheWorkFile&) = delete;
  HeldBeforeTheWorkFile& operator=(const HeldBeforeTheWorkFile&) = delete;

  // Waits until the tool is held; false when it ended first.
  bool wait_until_held() {
    const std::string children =
        "/proc/" + std::to_string(strace_) + "/task/" + std::to_string(strace_) + "/children";
    for (;;) {
      std::istringstream pids(first_line(children));
      for (pid_t pid; pids >> pid;) {
        if (stopped_at_unlink(pid)) {
          tool_ = pid;
          return true;
        }
      }
      if (::waitpid(strace_, &wstatus_, WNOHANG) == strace_) {
        ended_ = true;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  bool held() const { return tool_ > 0 && stopped_at_unlink(tool_); }

  RunResult finish() {
    if (!ended_) {
      while (::waitpid(strace_, &wstatus_, 0) < 0 && errno == EINTR) {
      }
      ended_ = true;
    }
    RunResult result;
    result.status = WIFEXITED(wstatus_) ? WEXITSTATUS(wstatus_) : 128 + WTERMSIG(wstatus_);
    result.out = read_file(capture_.file("stdout"));
    result.err = read_file(capture_.file("stderr"));
    return result;
  }

 private:
  TempDir capture_;
  pid_t strace_ = -1;
  pid_t tool_ = -1;
  int wstatus_ = 0;
  bool ended_ = false;
};

TEST(ReadBack, FileCutByAnotherProgramBeforeItsRecordsAreReadBackStaysAsCut) {
  if (!runs_natively()) GTEST_SKIP() << "strace and truncate of native programs";
  if (::access(STRACE, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  // Several blocks of records: the cut leaves the first half.
  const std::string old_bytes = shuffled_records(20000);
  const std::string cut_bytes = old_bytes.substr(0, old_bytes.size() / 2);
  // The cut must come while the tool is held; should it be slower than the
  // hold, the round proves nothing and runs again with a longer one.
  for (const char* delay : {"1s", "4s", "16s"}) {
    TempDir dir;
    write_file(dir.file("ORVEN.STA"), old_bytes);
    HeldBeforeTheWorkFile tool(dir.path(), delay);
    ASSERT_TRUE(tool.wait_until_held()) << tool.finish().err;
    ASSERT_EQ(::truncate(dir.file("ORVEN.STA").c_str(), static_cast<off_t>(cut_bytes.size())), 0);
    const bool cut_while_held = tool.held();
    const RunResult r = tool.finish();
    if (!cut_while_held) continue;
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(out_of(r), result_line(2));
    EXPECT_NE(r.err.find("was cut from 1,640,000 to 820,000 bytes while it was rearranged"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(read_file(dir.file("ORVEN.STA")) == cut_bytes);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"ORVEN.STA"});
    return;
  }
  GTEST_SKIP() << "the file was never cut while the tool was held";
}

TEST(ReadBack, SwapFileUnderAnAddressSpaceLimitWritesWhatTheKeysWrite) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
  if (!runs_natively()) GTEST_SKIP() << "ulimit and strace of a native program";
  if (::access(STRACE, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  // Some 12 MB: under the limit the file cannot be read back, so the
  // records go to the swap file (its opening is traced to show it).
  const std::string old_bytes = shuffled_records(150'000);
  const std::vector<std::string> args = {"-R", "-Pjunk"};
  TempDir keys;
  write_file(keys.file("ORVEN.STA"), old_bytes);
  const RunResult by_keys = run_tool(keys.path(), args);
  ASSERT_EQ(by_keys.status, 0) << by_keys.err;

  TempDir swapped;
  TempDir capture;
  write_file(swapped.file("ORVEN.STA"), old_bytes);
  RunOptions limited;
  limited.prefix = {"/bin/sh",
                    "-c",
                    "ulimit -v 15000; exec \"$0\" \"$@\"",
                    STRACE,
                    "-f",
                    "-o",
                    capture.file("trace"),
                    "-e",
                    "trace=openat,open"};
  const RunResult by_swap = run_tool(swapped.path(), args, limited);
  ASSERT_EQ(by_swap.status, 0) << by_swap.err;
  EXPECT_NE(read_file(capture.file("trace")).find("TMP$$TMP.TMP"), std::string::npos);

  EXPECT_TRUE(read_file(swapped.file("ORVEN.STA")) == read_file(keys.file("ORVEN.STA")));
  EXPECT_EQ(by_swap.out, by_keys.out);
  EXPECT_EQ(by_swap.err, by_keys.err);
  EXPECT_EQ(swapped.entries(), std::vector<std::string>{"ORVEN.STA"});
}

}  // namespace
}  // namespace orven::testing
