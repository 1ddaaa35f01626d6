// A second program running beside the one under test: a bash script in a
// directory of the test's, e.g. a loop that keeps switching a link. It is
// ended (SIGKILL) and reaped when the object goes, so no test leaves it
// behind; the script bounds its own loop too.
#pragma once

#include <sys/types.h>

#include <string>

namespace orven::testing {

class BackgroundShell {
 public:
  BackgroundShell(const std::string& dir, const std::string& script);
  ~BackgroundShell();
  BackgroundShell(const BackgroundShell&) = delete;
  BackgroundShell& operator=(const BackgroundShell&) = delete;

  // True while the script still runs (it did not end early, e.g. failing).
  bool running();

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
};

}  // namespace orven::testing
