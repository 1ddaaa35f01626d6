// Running orvenplt under test (ORVEN_TEST_PLOT, with the runner of
// ORVEN_TEST_RUNNER such as wine in front) and the native analyser it is
// checked against (ORVEN_TEST_ANALYSER), each in a directory of the test's
// own, with ORVEN unset and "today" fixed unless told otherwise.
#pragma once

#include <string>
#include <vector>

#include "tests/support/program_runner.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace orven::testing {

RunResult run_plot(const std::string& dir, const std::vector<std::string>& args,
                   RunOptions options = {});
RunResult run_reference_analyser(const std::string& dir, const std::vector<std::string>& args);

// The usage text as orvenplt writes it to standard error (golden/usage.txt).
std::string plot_usage_text();

// tests/plot/golden/<name>, and the bundled sample's directory.
std::string plot_golden(const std::string& name);
std::string examples_dir();

// The names in dir, sorted.
std::vector<std::string> files_in(const std::string& dir);

// The full path of a program found in PATH, or empty.
std::string find_in_path(const std::string& name);

}  // namespace orven::testing
