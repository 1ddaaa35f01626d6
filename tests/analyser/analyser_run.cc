/*
 * Gives the analyser tests the program to run, the texts expected of its build profile, and paths
 * of an exact length. The first call of analyser() reads the environment; later calls share that
 * result, so changing the variables afterwards has no effect.
 */
#include "tests/analyser/analyser_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <utility>

namespace orven::testing {

std::string AnalyserUnderTest::banner() const {
  return profile == "os2" ? "Orven statistics analyser v1.1  Aug 18 1997"
                          : "Orven statistics analyser v1.1  Aug 17 1997";
}

std::string AnalyserUnderTest::name() const {
  return profile == "dos" ? "OrvenStt" : profile == "os2" ? "orvenst2" : "orvenstn";
}

std::string AnalyserUnderTest::build() const {
  return profile == "dos" ? "DOS" : profile == "os2" ? "OS/2" : "Win32";
}

const AnalyserUnderTest& analyser() {
  static const AnalyserUnderTest under_test = [] {
    AnalyserUnderTest a;
    a.program = program_from_env("ORVEN_TEST_ANALYSER");
    const char* profile = std::getenv("ORVEN_TEST_PROFILE");
    a.profile = profile != nullptr ? profile : "";
    return a;
  }();
  // Outside the static initialiser, so a wrong profile fails every test that gets here, not just
  // the first.
  EXPECT_TRUE(under_test.profile == "dos" || under_test.profile == "os2" ||
              under_test.profile == "win32")
      << "ORVEN_TEST_PROFILE is \"" << under_test.profile << "\"";
  return under_test;
}

RunResult run_analyser(const std::string& dir, const std::vector<std::string>& args,
                       RunOptions options) {
  return run_in_dir(analyser().program, dir, args, std::move(options));
}

std::string usage_text() {
  // One text for every build: each names the program OrvenStt.
  return read_file(std::string(ORVEN_GOLDEN_DIR) + "/usage.txt");
}

std::string long_path(const std::string& base, std::size_t length, const std::string& name) {
  std::string path;
  while (path.size() + name.size() < length) {
    const std::size_t left = length - path.size() - name.size();
    // A directory piece and its "/": leave at least 2 characters for the next piece.
    std::size_t piece = std::min<std::size_t>(100, left - 1);
    // With left at 102, a piece of 100 would leave 1 character, too few for a letter and its "/";
    // 99 leaves 2.
    if (left - 1 - piece == 1) --piece;
    // Happens only when length is one more than the name's size.
    if (piece == 0) {
      ADD_FAILURE() << "cannot make a path of " << length << " characters";
      return name;
    }
    path += std::string(piece, 'd') + "/";
  }
  // Before name is appended, so that name itself does not become a directory.
  std::filesystem::create_directories(base + "/" + path);
  path += name;
  EXPECT_EQ(path.size(), length);
  return path;
}

}  // namespace orven::testing
