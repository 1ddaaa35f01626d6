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

const AnalyserUnderTest& analyser() {
  static const AnalyserUnderTest under_test = [] {
    AnalyserUnderTest a;
    a.program = program_from_env("ORVEN_TEST_ANALYSER");
    const char* profile = std::getenv("ORVEN_TEST_PROFILE");
    a.profile = profile != nullptr ? profile : "";
    return a;
  }();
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
  return "Usage : OrvenStt [Switches] [@inifile]\n"
         "\n"
         "Switches:\n"
         "  /U - unsorted statistics,\n"
         "  /A - sorted by areatag,\n"
         "  /L - sorted by uplink,\n"
         "  /D<nn> - look for fileechoes with no traffic.\n"
         "Additional switches:\n"
         "  /O<filename> - write statistics to file,\n"
         "  /P<nn>   - time period\n"
         "  /M<mask> - areatag mask,\n"
         "  /N<mask> - uplink address mask,\n"
         "  /S[A|T|C|N][R] - sorted by:\n"
         "        A - by areatag,\n"
         "        T - by traffic,\n"
         "        C - by file count,\n"
         "        N - by uplink address,\n"
         "        R - inverse sort order;\n"
         "  /T<nn> - total statistics mode, nn - period,\n"
         "           must be used with /A or /L,\n"
         "  /B     - brief statistics, must be used with /T\n";
}

std::string long_path(const std::string& base, std::size_t length, const std::string& name) {
  std::string path;
  while (path.size() + name.size() < length) {
    const std::size_t left = length - path.size() - name.size();
    // A directory piece and its "/": leave at least 2 characters for the next piece.
    std::size_t piece = std::min<std::size_t>(100, left - 1);
    if (left - 1 - piece == 1) --piece;
    if (piece == 0) {
      ADD_FAILURE() << "cannot make a path of " << length << " characters";
      return name;
    }
    path += std::string(piece, 'd') + "/";
  }
  std::filesystem::create_directories(base + "/" + path);
  path += name;
  EXPECT_EQ(path.size(), length);
  return path;
}

}  // namespace orven::testing
