/*
 * Starts the plotter and the reference analyser from paths held in environment variables, and
 * supplies the golden texts, sample folder, PATH lookup and directory listing that tests compare
 * against or run with.
 */
#include "tests/plot/plot_run.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <utility>

namespace orven::testing {

RunResult run_plot(const std::string& dir, const std::vector<std::string>& args,
                   RunOptions options) {
  return run_in_dir(program_from_env("ORVEN_TEST_PLOT"), dir, args, std::move(options));
}

RunResult run_reference_analyser(const std::string& dir, const std::vector<std::string>& args) {
  RunOptions options;
  options.args = args;
  options.cwd = dir;
  options.env["ORVEN"] = std::nullopt;
  options.today = TODAY;
  return run_program(program_from_env("ORVEN_TEST_ANALYSER"), options);
}

std::string plot_usage_text() {
  return plot_golden("usage.txt");
}

std::string plot_golden(const std::string& name) {
  return read_file(std::string(ORVEN_PLOT_GOLDEN_DIR) + "/" + name);
}

std::string examples_dir() {
  return ORVEN_EXAMPLES_DIR;
}

std::string find_in_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  // An unset PATH gives an empty stream, so the loop body never runs and the result is empty.
  std::istringstream dirs(path != nullptr ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    // An empty entry means the current directory: with PATH "/a::/b" the second candidate is "./"
    // plus the name.
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> names;
  // One level only, subdirectories' names included; throws if dir cannot be opened.
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename());
  }
  // The iterator's order is unspecified, so comparing with a fixed list needs the sort.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace orven::testing
