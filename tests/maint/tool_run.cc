/*
 * Runs the tool with ORVEN under control and supplies the expected texts, the usage from a golden
 * file and the result lines from a switch.
 */
#include "tests/maint/tool_run.h"

#include "tests/support/temp_dir.h"

namespace orven::testing {

RunResult run_tool(const std::string& cwd, const std::vector<std::string>& args,
                   RunOptions options) {
  options.args = args;
  options.cwd = cwd;
  // emplace does not replace an existing entry, so an ORVEN set by the test wins over this default
  // of unset.
  options.env.emplace("ORVEN", std::nullopt);
  const std::vector<std::string> runner = runner_prefix();
  options.prefix.insert(options.prefix.end(), runner.begin(), runner.end());
  return run_program(program_from_env("ORVEN_TEST_TOOL"), options);
}

std::string usage_text() {
  return read_file(std::string(ORVEN_MAINT_GOLDEN_DIR) + "/usage.txt");
}

bool runs_natively() {
  return !under_runner();
}

std::string result_line(int code) {
  switch (code) {
    case 0:
      return "OK\n";
    case 2:
      return "File I/O error\n";
    case 3:
      return "Invalid date order\n";
    case 4:
      return "Not enough memory.\n";
    default:
      return "?\n";
  }
}

}  // namespace orven::testing
