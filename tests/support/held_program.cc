/*
 * Runs a program under strace, whose injected delay stretches chosen system calls, and finds the
 * moment of the delay by polling /proc. The constructor forks strace with the output going to
 * capture files; wait_until_held then looks among strace's children for one stopped at a wanted
 * call and keeps its pid, which held checks again. Strace is reaped once, in wait_until_held or in
 * finish, and ended_ marks that wstatus_ already holds its status.
 */
#include "tests/support/held_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace orven::testing {
namespace {

// A file that cannot be opened gives an empty line, so a process that vanishes between two looks
// reads as having no call and no children.
std::string first_line(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// Stopped by the tracer at one of numbers, not merely inside the call.
bool stopped_at(pid_t pid, const std::vector<long>& numbers) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::istringstream call(first_line(proc + "/syscall"));
  long number = -1;
  if (!(call >> number)) return false;  // "running", or gone
  if (std::find(numbers.begin(), numbers.end(), number) == numbers.end()) return false;
  std::ifstream status(proc + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("State:", 0) == 0) return line.find("t (tracing stop)") != std::string::npos;
  }
  return false;
}

}  // namespace

HeldProgram::HeldProgram(const std::string& program, const RunOptions& options,
                         const HeldSyscalls& calls, const std::string& delay,
                         std::optional<int> when)
    : numbers_(calls.numbers) {
  RunOptions traced = options;
  // The leak check cannot run under ptrace and would fail the run at its exit.
  const char* asan = std::getenv("ASAN_OPTIONS");
  traced.env["ASAN_OPTIONS"] =
      std::string(asan != nullptr ? asan : "") + ":detect_leaks=0:verify_asan_link_order=0";
  std::vector<std::string> env_text = child_environment(traced);
  std::vector<char*> envp;
  // These pointers lead into env_text, which must stay unchanged until execve.
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  // Names "rename", delay "500000" and when 2 give "inject=rename:delay_enter=500000:when=2".
  std::string inject =
      "inject=" + calls.names + (calls.on_leaving ? ":delay_exit=" : ":delay_enter=") + delay;
  if (when) inject += ":when=" + std::to_string(*when);
  std::vector<std::string> argv_text = {
      STRACE_PATH, "-f", "-o", "/dev/null", "-e", "trace=" + calls.names, "-e", inject};
  for (const std::string& path : calls.paths) argv_text.insert(argv_text.end(), {"-P", path});
  argv_text.insert(argv_text.end(), options.prefix.begin(), options.prefix.end());
  argv_text.push_back(program);
  argv_text.insert(argv_text.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string out = capture_.file("stdout");
  const std::string err = capture_.file("stderr");

  // The argument and environment arrays are complete before the fork, so the child allocates
  // nothing and makes only system calls until execve.
  strace_ = ::fork();
  if (strace_ == 0) {
    const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if ((!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) || out_fd < 0 || err_fd < 0) {
      ::_exit(126);
    }
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  if (strace_ < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
}

HeldProgram::~HeldProgram() {
  if (!ended_ && strace_ > 0) {
    // The program goes first, because a killed strace would leave it running. The check on
    // program_ matters too: kill with pid -1 would signal every process it may.
    if (program_ > 0) ::kill(program_, SIGKILL);
    ::kill(strace_, SIGKILL);
    static_cast<void>(finish());
  }
}

bool HeldProgram::wait_until_held(const std::function<bool()>& also) {
  const std::string children =
      "/proc/" + std::to_string(strace_) + "/task/" + std::to_string(strace_) + "/children";
  // No time limit applies: the loop ends only when a child is held with also() true, or when
  // strace itself has ended.
  for (;;) {
    // Read anew each time: strace starts with a child of its own that
    // tries out ptrace, and only then the program.
    std::istringstream pids(first_line(children));
    for (pid_t pid; pids >> pid;) {
      if (stopped_at(pid, numbers_) && also()) {
        program_ = pid;
        return true;
      }
    }
    if (::waitpid(strace_, &wstatus_, WNOHANG) == strace_) {
      ended_ = true;
      remove_faketime_leftovers(strace_);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool HeldProgram::held() const {
  return program_ > 0 && !ended_ && stopped_at(program_, numbers_);
}

RunResult HeldProgram::finish() {
  if (!ended_) {
    while (::waitpid(strace_, &wstatus_, 0) < 0 && errno == EINTR) {
    }
    ended_ = true;
    remove_faketime_leftovers(strace_);
  }
  RunResult result;
  // An end by SIGTERM, signal 15, gives 143.
  result.status = WIFEXITED(wstatus_) ? WEXITSTATUS(wstatus_) : 128 + WTERMSIG(wstatus_);
  result.out = read_file(capture_.file("stdout"));
  result.err = read_file(capture_.file("stderr"));
  return result;
}

}  // namespace orven::testing
