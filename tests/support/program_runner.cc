/*
 * Runs a program in a forked child and hands back its exit status, standard output and standard
 * error, with the inputs and captures kept as plain files in a temporary directory. A run starts
 * from a RunOptions, which run_in_dir, deny_reading and run_with_unwritable_output fill in before
 * run_program acts on it. Everything the child needs is built before the fork, and the captures
 * are read only after the wait. Failures are reported to the current test without stopping it, so
 * callers still get a value back.
 */
#include "tests/support/program_runner.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace orven::testing {

// Later assignments win, so the order is the rule here: the inherited environment, then TZ and the
// faketime variables, then options.env, which can therefore replace or remove any of them.
// Collecting in a map leaves one entry per name.
std::vector<std::string> child_environment(const RunOptions& options) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::size_t eq = entry.find('=');
    // Splits at the first '=' only, so a value may itself contain '='; an entry without one is
    // dropped.
    if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  vars["TZ"] = "UTC";
  if (!options.today.empty()) {
    const char* lib = std::getenv("ORVEN_TEST_FAKETIME_LIB");
    const std::string library =
        lib != nullptr ? lib : "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
    std::string preload = library;
    // Libraries that are already preloaded are kept, behind libfaketime: an old value "a.so"
    // becomes "<library>:a.so".
    if (auto old = vars.find("LD_PRELOAD"); old != vars.end() && !old->second.empty()) {
      preload += ":" + old->second;
    }
    vars["LD_PRELOAD"] = preload;
    // The '@' makes the clock start at that time and run on from there; without it libfaketime
    // would hold the time still.
    vars["FAKETIME"] = "@" + options.today;
    vars["FAKETIME_DONT_FAKE_MONOTONIC"] = "1";
    // libasan wants to come first; with libfaketime in front it only has to be told.
    std::string asan = vars.count("ASAN_OPTIONS") ? vars["ASAN_OPTIONS"] + ":" : "";
    vars["ASAN_OPTIONS"] = asan + "verify_asan_link_order=0";
  }
  for (const auto& [name, value] : options.env) {
    if (value) {
      vars[name] = *value;
    } else {
      vars.erase(name);
    }
  }
  std::vector<std::string> out;
  for (const auto& [name, value] : vars) out.push_back(name + "=" + value);
  return out;
}

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

RunResult run_program(const std::string& program, const RunOptions& options) {
  TempDir capture;
  const std::string out_path = capture.path() + "/stdout";
  const std::string err_path = capture.path() + "/stderr";
  const std::string in_path = capture.path() + "/stdin";
  {
    // A file rather than a pipe: the input is complete before the child starts, and neither side
    // can block on a full pipe. The inner scope closes the stream, which flushes it before the
    // fork.
    std::ofstream in(in_path, std::ios::binary);
    in << options.stdin_text;
  }

  std::vector<std::string> argv_text = options.prefix;
  argv_text.push_back(program);
  argv_text.insert(argv_text.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  // argv and envp hold pointers into argv_text and env_text, so those vectors must not change or
  // go away before the exec.
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text = child_environment(options);
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return {};
  }
  if (pid == 0) {
    // Child: only async-signal-safe calls from here on.
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
    // Opened after the chdir, so a relative stdout_path is taken from options.cwd, as is a
    // relative program path in the exec.
    const int in = ::open(in_path.c_str(), O_RDONLY);
    const char* out_target =
        options.stdout_path.empty() ? out_path.c_str() : options.stdout_path.c_str();
    const int out = ::open(out_target, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::close(in);
    ::close(out);
    ::close(err);
    // Closed last, once the dup2 calls are done, so that the program starts with no descriptor 1
    // at all.
    if (options.close_stdout) ::close(1);
    ::execve(argv[0], argv.data(), envp.data());
    // Reached only when the direct execve failed. A bare name such as "setpriv" in a prefix is
    // then looked up on PATH.
    if (argv[0][0] != '/') ::execvpe(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  int wstatus = 0;
  // A signal can interrupt the wait; only EINTR is retried.
  while (::waitpid(pid, &wstatus, 0) < 0) {
    if (errno != EINTR) {
      ADD_FAILURE() << "waitpid: " << std::strerror(errno);
      return {};
    }
  }
  // The exec keeps the process id, so pid from the fork is also the id in the leftover names.
  if (!options.today.empty()) remove_faketime_leftovers(pid);
  RunResult result;
  if (WIFEXITED(wstatus)) {
    result.status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    // Killed by signal 9 gives 137, as a shell would report it.
    result.status = 128 + WTERMSIG(wstatus);
  }
  // 126 and 127 are the child's own codes for a failed setup and a failed exec, so a program under
  // test that exits with either also fails the test here.
  EXPECT_NE(result.status, 126) << "could not set up the child for " << program;
  EXPECT_NE(result.status, 127) << "could not start " << program;
  if (options.stdout_path.empty()) result.out = slurp(out_path);
  result.err = slurp(err_path);
  return result;
}

void remove_faketime_leftovers(int pid) {
  const std::string id = std::to_string(pid);
  ::unlink(("/dev/shm/faketime_shm_" + id).c_str());
  ::unlink(("/dev/shm/sem.faketime_sem_" + id).c_str());
}

std::string program_from_env(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr || *value == '\0') {
    ADD_FAILURE() << variable << " is not set: run the test through ctest";
    // An absolute path that should not exist: a later run_program ends in status 127 instead of
    // picking up something from PATH.
    return "/nonexistent";
  }
  return value;
}

std::vector<std::string> runner_prefix() {
  std::vector<std::string> prefix;
  const char* value = std::getenv("ORVEN_TEST_RUNNER");
  if (value == nullptr) return prefix;
  std::istringstream words(value);
  // Splits on whitespace alone; quotes have no meaning, so a word cannot contain a space. A blank
  // value gives an empty prefix, the same as an unset one.
  for (std::string w; words >> w;) prefix.push_back(w);
  return prefix;
}

bool under_runner() {
  return !runner_prefix().empty();
}

RunResult run_in_dir(const std::string& program, const std::string& dir,
                     const std::vector<std::string>& args, RunOptions options) {
  options.args = args;
  if (options.cwd.empty()) options.cwd = dir;
  // An entry of either kind counts as the caller's choice, so a value given for ORVEN is kept.
  if (options.env.count("ORVEN") == 0) options.env["ORVEN"] = std::nullopt;
  if (options.today.empty()) options.today = TODAY;
  std::vector<std::string> prefix = runner_prefix();
  prefix.insert(prefix.end(), options.prefix.begin(), options.prefix.end());
  options.prefix = prefix;
  return run_program(program, options);
}

std::string without_carriage_returns(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t k = 0; k < text.size(); ++k) {
    // Drops a CR only directly before an LF: "a\r\r\n" becomes "a\r\n", and a CR at the very end
    // stays.
    if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n') continue;
    out += text[k];
  }
  return out;
}

UnwritableOutputStatuses run_with_unwritable_output(const std::string& program,
                                                    const std::string& cwd,
                                                    const std::vector<std::string>& args) {
  RunOptions full;
  full.args = args;
  full.cwd = cwd;
  full.stdout_path = "/dev/full";
  RunOptions closed;
  closed.args = args;
  closed.cwd = cwd;
  closed.close_stdout = true;
  // Braced initialisers are evaluated left to right, so the full-device run ends before the closed
  // one starts.
  return {run_program(program, full).status, run_program(program, closed).status};
}

std::vector<std::string> few_cpu_lists() {
  cpu_set_t usable;
  CPU_ZERO(&usable);
  if (::sched_getaffinity(0, sizeof usable, &usable) != 0) return {};
  std::vector<std::string> cpus;
  // Two processors are enough for both lists. With 2, 3 and 5 usable the result is "2" and "2,3";
  // with 0 and 1 it is just "0"; with a single one it is empty.
  for (std::size_t cpu = 0; cpu < CPU_SETSIZE && cpus.size() < 2; ++cpu) {
    if (CPU_ISSET(cpu, &usable)) cpus.push_back(std::to_string(cpu));
  }
  std::vector<std::string> lists;
  if (CPU_COUNT(&usable) > 1) lists.push_back(cpus[0]);
  if (CPU_COUNT(&usable) > 2) lists.push_back(cpus[0] + "," + cpus[1]);
  return lists;
}

void deny_reading(const std::string& path, RunOptions& options) {
  namespace fs = std::filesystem;
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  if (::geteuid() == 0) {
    // Replaces any prefix set earlier, so other prefix words have to be added after this call.
    // Mode 0600 from above is what shuts out the new user id, which does not own the file.
    options.prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  } else {
    fs::permissions(path, fs::perms::none);
  }
}

}  // namespace orven::testing
