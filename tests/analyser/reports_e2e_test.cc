// Every report of the analyser, byte for byte, on the golden fixture.
#include <gtest/gtest.h>

#include "tests/analyser/analyser_run.h"
#include "tests/analyser/fixture.h"

namespace orven::testing {

// Kept outside the unnamed namespace because other test files call it through fixture.h.
// ASSERT_TRUE needs a void function, so a missing file is recorded as a failure with its path and
// the read is still tried.
std::string golden(const std::string& name) {
  const std::string path = std::string(ORVEN_GOLDEN_DIR) + "/" + name + ".txt";
  EXPECT_TRUE(file_exists(path)) << path;
  return read_file(path);
}

namespace {

struct GoldenCase {
  std::vector<std::string> args;
  std::string golden;
  // Cases whose result depends on the age of the records set their own date; the others leave it
  // out.
  std::string today = TODAY;
};

void expect_golden(const GoldenCase& c) {
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), golden_fixture());
  RunOptions options;
  options.today = c.today;
  const RunResult r = run_analyser(dir.path(), c.args, options);
  // The arguments joined into one label: callers loop over cases, so the source line of a failure
  // would not tell which case it was.
  std::string line;
  for (const std::string& a : c.args) line += a + " ";
  EXPECT_EQ(r.status, 0) << line << r.err;
  EXPECT_EQ(report_of(r), golden(c.golden)) << line;
}

TEST(Golden, Listings) {
  const GoldenCase cases[] = {
      {{"/U"}, "u"},        {{"/A"}, "a"},         {{"/L"}, "l"}, {{"/A", "/L"}, "al"},
      {{"-l", "-a"}, "al"}, {{"/A", "/P16"}, "a"},  // from 1 August on: every record
  };
  for (const auto& c : cases) expect_golden(c);
}

TEST(Golden, Totals) {
  const GoldenCase cases[] = {
      {{"/T7", "/A"}, "t7a"},
      {{"/T7"}, "t7a"},  // grouped by area when nothing else is asked
      {{"/T7", "/L"}, "t7l"},
      {{"/T7", "/B", "/A", "/L"}, "t7b"},
  };
  for (const auto& c : cases) expect_golden(c);
}

TEST(Golden, EverySortKeyBothWaysOnBothTables) {
  // R after the key reverses the order. A period of 30 days from 1 August holds all twelve
  // records, so each table is sorted as a whole.
  for (const std::string key : {"a", "t", "c", "n"}) {
    expect_golden({{"/A", "/L", "/T30", "/S" + key}, "sort_" + key});
    expect_golden({{"/A", "/L", "/T30", "/S" + key + "R"}, "sort_" + key + "r"});
  }
}

TEST(Golden, NoTraffic) {
  // On 31 August the newest Files.Win record, of 16 August, is 15 days old and past /D14; the
  // other two areas end on 17 August, at exactly 14.
  const GoldenCase cases[] = {
      {{"/D10"}, "d10", "1997-08-31 12:00:00"},
      {{"/D10", "/SAR"}, "d10_sar", "1997-08-31 12:00:00"},
      {{"/D14"}, "d14", "1997-08-31 12:00:00"},  // exactly 14 days old is not listed
      {{"/D14", "/L", "/T7"}, "d14", "1997-08-31 12:00:00"},
  };
  for (const auto& c : cases) expect_golden(c);
}

// A total too wide for its column widens that column in its own table only:
// the first week keeps the old widths, the second is aligned on its widest.
TEST(Totals, ATooWideValueWidensItsTablesColumn) {
  TempDir dir;
  StatFile file;
  file.add({.received = {1, 8, 1997}, .size = 1000, .areatag = "SMALL"});
  // Each size fits in 32 bits, but their sum, 12,000,000,000, does not, so the total must be kept
  // in a wider type.
  for (int k = 0; k < 3; ++k) {
    file.add({.received = {9, 8, 1997}, .size = 4000000000u, .areatag = "BIG"});
  }
  file.add({.received = {9, 8, 1997}, .size = 5, .areatag = "SMALL"});
  write_file(dir.file("ORVEN.STA"), file.bytes());
  const RunResult r = run_analyser(dir.path(), {"/A", "/T7"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string heading = "    Orven statistics:\n\n";
  // The size column grows from 10 characters to the 14 of 12,000,000,000, and the rule with it,
  // from 63 to 67. The 5 of SMALL gets 13 spaces of padding to end in the same column.
  EXPECT_EQ(report_of(r),
            heading + "\nTime period: 1/8/1997 - 7/8/1997\n" +
                "Area                                 Total files    Total size\n" +
                std::string(63, '=') + "\n" + "SMALL" + std::string(35 + 3 + 4, ' ') + "1" +
                std::string(4 + 5, ' ') + "1,000\n" + std::string(63, '=') + "\n" +
                "1 file areas, 1 files, 1,000 bytes.\n" + "\nTime period: 8/8/1997 - 14/8/1997\n" +
                "Area                                 Total files        Total size\n" +
                std::string(67, '=') + "\n" + "BIG" + std::string(37 + 3 + 4, ' ') + "3" +
                std::string(4, ' ') + "12,000,000,000\n" + "SMALL" + std::string(35 + 3 + 4, ' ') +
                "1" + std::string(4 + 13, ' ') + "5\n" + std::string(67, '=') + "\n" +
                "2 file areas, 4 files, 12,000,000,005 bytes.\n");
}

}  // namespace
}  // namespace orven::testing
