// Running the analyser under test: the program and its build profile come
// from the environment that CTest sets (ORVEN_TEST_ANALYSER,
// ORVEN_TEST_PROFILE), a runner such as wine goes in front, and each run
// happens in a directory of its own with "today" fixed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tests/support/program_runner.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace orven::testing {

struct AnalyserUnderTest {
  std::string program;
  std::string profile;  // "dos", "os2" or "win32"

  bool dos() const { return profile == "dos"; }
  std::size_t max_path() const { return dos() ? 79 : 259; }
  std::string banner() const;
  // The program's name and its build's, as --version shows them.
  std::string name() const;
  std::string build() const;
};

const AnalyserUnderTest& analyser();

// Runs the analyser with args in dir, with ORVEN unset and today fixed,
// unless options says otherwise; options.prefix goes after the runner.
RunResult run_analyser(const std::string& dir, const std::vector<std::string>& args,
                       RunOptions options = {});

// Standard output without the CR of CR LF line ends.
inline std::string report_of(const RunResult& r) {
  return without_carriage_returns(r.out);
}

// The usage text that the analyser writes to standard error after its
// banner line (golden/usage.txt).
std::string usage_text();

// A relative path of exactly length characters that ends in name, its
// directories (made of pieces of at most 100 characters) created under base.
std::string long_path(const std::string& base, std::size_t length, const std::string& name);

}  // namespace orven::testing
