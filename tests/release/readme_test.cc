// The example output in README.md is what the programs print today: every
// ```console block is a session in a fresh directory holding a copy of the
// bundled sample ORVEN.STA, run on 17 August 1997. Each "$ " line is a
// command (OrvenStt, orvenmnt, ...), the lines after it until the next
// command or the end of the block are what it prints: standard error (the
// banner) first, then standard output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

namespace orven::testing {
namespace {

struct Command {
  std::vector<std::string> words;
  std::string expected;
  int line = 0;  // in README.md
};

std::vector<std::vector<Command>> console_blocks(const std::string& readme) {
  std::vector<std::vector<Command>> blocks;
  std::istringstream lines(readme);
  bool inside = false;
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    if (!inside) {
      if (line == "```console") {
        inside = true;
        blocks.emplace_back();
      }
      continue;
    }
    if (line == "```") {
      inside = false;
    } else if (line.rfind("$ ", 0) == 0) {
      Command c;
      std::istringstream words(line.substr(2));
      for (std::string w; words >> w;) c.words.push_back(w);
      c.line = number;
      blocks.back().push_back(c);
    } else if (!blocks.back().empty()) {
      blocks.back().back().expected += line + "\n";
    }
  }
  return blocks;
}

std::string program_for(const std::string& name) {
  if (name == "OrvenStt") return program_from_env("ORVEN_TEST_ANALYSER");
  if (name == "orvenmnt") return program_from_env("ORVEN_TEST_TOOL");
  if (name == "orvenplt") return program_from_env("ORVEN_TEST_PLOT");
  ADD_FAILURE() << "README runs an unknown program " << name;
  return "/nonexistent";
}

// Runs the README's command c in cwd on the tests' day, with ORVEN set to
// orven or unset.
RunResult run_command(const Command& c, const std::string& cwd, std::optional<std::string> orven) {
  RunOptions options;
  options.args.assign(c.words.begin() + 1, c.words.end());
  options.cwd = cwd;
  options.today = TODAY;
  options.env["ORVEN"] = std::move(orven);
  return run_program(program_for(c.words[0]), options);
}

TEST(Readme, ExampleOutputIsWhatTheProgramsPrint) {
  const auto blocks = console_blocks(read_file(ORVEN_README));
  ASSERT_FALSE(blocks.empty()) << "no ```console blocks in README.md";
  const std::string sample = read_file(ORVEN_SAMPLE);
  for (const auto& block : blocks) {
    TempDir dir;
    write_file(dir.file("ORVEN.STA"), sample);
    for (const Command& c : block) {
      const RunResult r = run_command(c, dir.path(), std::nullopt);
      EXPECT_EQ(r.err + r.out, c.expected) << "README.md line " << c.line;
    }
  }
}

// The commands of the programs in the quick start's ```sh blocks, as
// written: each line's words up to its "#" comment. The lines of other
// commands (the build, the installation, systemd) are left to the sysop.
std::vector<Command> quick_start_commands(const std::string& readme) {
  std::vector<Command> commands;
  const std::size_t section = readme.find("\n## Quick start for a sysop\n");
  if (section == std::string::npos) return commands;
  // The heading's line number, counted from 1: the lines before the line
  // end at section, and that line end's own.
  int number = static_cast<int>(std::count(
                   readme.begin(), readme.begin() + static_cast<std::ptrdiff_t>(section), '\n')) +
               2;
  std::istringstream lines(readme.substr(section + 1));
  std::string line;
  std::getline(lines, line);  // the heading
  bool inside = false;
  while (std::getline(lines, line) && line.rfind("## ", 0) != 0) {
    ++number;
    const std::string text = line.substr(std::min(line.find_first_not_of(' '), line.size()));
    if (text == "```sh" || (inside && text == "```")) {
      inside = !inside;
    } else if (inside) {
      Command c;
      std::istringstream words(text.substr(0, text.find('#')));
      for (std::string w; words >> w;) c.words.push_back(w);
      c.line = number;
      const bool program =
          !c.words.empty() &&
          (c.words[0] == "OrvenStt" || c.words[0] == "orvenmnt" || c.words[0] == "orvenplt");
      if (program) commands.push_back(c);
    }
  }
  return commands;
}

// On the sample, ORVEN naming its folder as step 2 says, in a current folder
// of their own: each command ends well, the date test with either of its
// two answers, the chart and the page are where the README says, and
// ORVEN.STA is as it was.
TEST(Readme, QuickStartCommandsRunAsWritten) {
  const auto commands = quick_start_commands(read_file(ORVEN_README));
  ASSERT_GE(commands.size(), 4u) << "no quick start commands in README.md";
  const std::string sample = read_file(ORVEN_SAMPLE);
  TempDir stats;
  TempDir here;
  write_file(stats.file("ORVEN.STA"), sample);
  for (const Command& c : commands) {
    const RunResult r = run_command(c, here.path(), stats.path());
    if (c.words == std::vector<std::string>{"orvenmnt", "-T"}) {
      EXPECT_TRUE((r.status == 0 && r.out == "OK\n") ||
                  (r.status == 3 && r.out == "Invalid date order\n"))
          << "README.md line " << c.line << ": " << r.out << r.err;
    } else {
      EXPECT_EQ(r.status, 0) << "README.md line " << c.line << ": " << r.err;
    }
  }
  EXPECT_EQ(here.entries(), (std::vector<std::string>{"orven.html", "orven.svg"}));
  EXPECT_EQ(read_file(stats.file("ORVEN.STA")), sample);
}

// The example option files do what their comments say, on the sample as of
// its last day, in a folder of their own.
TEST(Examples, OptionFilesWriteWhatTheySay) {
  const struct {
    std::string program;
    std::string option_file;
    std::vector<std::string> written;
  } cases[] = {
      {"OrvenStt", "orven.ini", {"report.txt"}},
      {"orvenplt", "orvenplt.ini", {"orven.csv", "orven.svg"}},
  };
  for (const auto& c : cases) {
    TempDir here;
    RunOptions options;
    options.args = {"@" + std::string(ORVEN_EXAMPLES) + "/" + c.option_file};
    options.cwd = here.path();
    options.today = TODAY;
    options.env["ORVEN"] = ORVEN_EXAMPLES;
    const RunResult r = run_program(program_for(c.program), options);
    EXPECT_EQ(r.status, 0) << c.option_file << ": " << r.err;
    EXPECT_EQ(here.entries(), c.written) << c.option_file;
  }
}

}  // namespace
}  // namespace orven::testing
