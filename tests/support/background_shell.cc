/*
 * Forks a bash child in the constructor and uses waitpid both to poll it and to reap it; once
 * reaped_ is set, the pid is neither signalled nor waited for again, since the system may reuse
 * it.
 */
#include "tests/support/background_shell.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace orven::testing {

BackgroundShell::BackgroundShell(const std::string& dir, const std::string& script) {
  pid_ = ::fork();
  if (pid_ == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execl("/bin/bash", "bash", "-c", script.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (pid_ < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
}

BackgroundShell::~BackgroundShell() {
  if (pid_ <= 0 || reaped_) return;
  ::kill(pid_, SIGKILL);
  int wstatus = 0;
  while (::waitpid(pid_, &wstatus, 0) < 0 && errno == EINTR) {
  }
}

bool BackgroundShell::running() {
  if (pid_ <= 0 || reaped_) return false;
  int wstatus = 0;
  // WNOHANG gives 0 while the script still runs, so only its end sets reaped_.
  if (::waitpid(pid_, &wstatus, WNOHANG) == pid_) reaped_ = true;
  return !reaped_;
}

}  // namespace orven::testing
