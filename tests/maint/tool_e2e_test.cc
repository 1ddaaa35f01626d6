// The command line, the file search and the date-order test (-T), run as
// the real program.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/maint/tool_run.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace orven::testing {
namespace {

// Builds the bytes of a statistics file with one record per date, in the order given. Only the
// received date is set, so two results differ just where their dates do, and tests can compare
// whole files byte for byte.
std::string file_of(const std::vector<rec_date>& dates) {
  StatFile file;
  for (const rec_date& d : dates) file.add({.received = d});
  return file.bytes();
}

TEST(ToolCommandLine, RefusalsPrintTheUsageAndChangeNothing) {
  // The rows with a bad, repeated or overlong -S or -P value also carry -R, so the missing action
  // that gets "-P*" refused on its own cannot be what refuses them.
  const std::vector<std::vector<std::string>> refused = {
      {},
      {"-K"},
      {"-P*"},
      {"-T", "-R"},
      {"-T", "-K"},
      {"-P*", "-T"},
      {"-R", "-R"},
      {"-R", "x"},
      {"-R", "-"},
      {"-S32.01.1997", "-R"},
      {"-S1.8.1997", "-R"},  // a -S value that is not dd.mm.yyyy long
      {"-S15.08.1997", "-S16.08.1997", "-R"},
      {"-Pa,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r,s,t,u", "-R"},  // 21 masks
  };
  TempDir dir;
  // 20 July stands before 10 July on purpose: an -R let through by mistake would have records to
  // reorder, and the byte comparison after the loop would notice.
  const std::string bytes = file_of({{20, 7, 1997}, {10, 7, 1997}});
  write_file(dir.file("ORVEN.STA"), bytes);
  for (const auto& args : refused) {
    const RunResult r = run_tool(dir.path(), args, on_day(AUGUST_15_1997));
    EXPECT_EQ(r.status, 99) << ::testing::PrintToString(args);
    EXPECT_EQ(out_of(r), usage_text()) << ::testing::PrintToString(args);
  }
  EXPECT_EQ(read_file(dir.file("ORVEN.STA")), bytes);
  EXPECT_FALSE(file_exists(dir.file("ORVEN.~TA")));
}

// Asked as GNU tools are: on standard output, exit 0, whatever else the
// command line holds; the file is not looked for.
TEST(ToolCommandLine, HelpAndVersionGoToStandardOutput) {
  TempDir dir;
  const std::string version = std::string("orvenmnt (Orven statistics tools) ") + ORVEN_VERSION +
                              "\nbuild: " + (runs_natively() ? "POSIX" : "Win32") + "\n";
  // The second row asks for both and expects the usage alone. The last one puts another switch in
  // front, to show that the request need not come first.
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--help"}, usage_text()},
      {{"-R", "--help", "--version"}, usage_text()},
      {{"--version"}, version},
      {{"-X", "--version"}, version},
  };
  for (const auto& c : cases) {
    const RunResult r = run_tool(dir.path(), c.args);
    EXPECT_EQ(r.status, 0) << c.args[0];
    EXPECT_EQ(out_of(r), c.out) << c.args[0];
    EXPECT_EQ(r.err, "") << c.args[0];
  }
  // One dash too few and one letter too many: the long names must match exactly. Both fall back to
  // a refusal, which prints the same usage as --help, so the status of 99 is what tells them
  // apart.
  for (const char* near_miss : {"-help", "--versions"}) {
    const RunResult r = run_tool(dir.path(), {near_miss});
    EXPECT_EQ(r.status, 99) << near_miss;
    EXPECT_EQ(out_of(r), usage_text()) << near_miss;
  }
  // An answer that cannot be written is no success.
  if (runs_natively()) {
    for (const char* asked : {"--help", "--version"}) {
      const UnwritableOutputStatuses s =
          run_with_unwritable_output(program_from_env("ORVEN_TEST_TOOL"), dir.path(), {asked});
      EXPECT_EQ(s.full, 99) << asked;
      EXPECT_EQ(s.closed, 99) << asked;
    }
  }
  // Covers the runs above together: the directory started empty, and none of them may have created
  // a file in it.
  EXPECT_TRUE(dir.entries().empty());
}

TEST(ToolCommandLine, SwitchesInEitherCaseAndWithSlash) {
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), file_of({{20, 8, 1997}}));
  // The clock stands at 25 August because on the usual 15 August the record of the 20th would lie
  // in the future and fail whatever -S said. Here 15 <= 20 <= 25 holds, so the result is OK.
  RunResult r = run_tool(dir.path(), {"/t", "/s15.08.1997", "-X"}, on_day("1997-08-25 12:00:00"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(out_of(r), "OK\n");
  // The letters after -T are ignored. Moving -S to the 21st puts the record of the 20th one day
  // too early, which shows that the value of -S is really applied.
  r = run_tool(dir.path(), {"-Txyz", "-S21.08.1997"}, on_day("1997-08-25 12:00:00"));
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(out_of(r), "Invalid date order\n");
}

TEST(ToolFileSearch, MissingFileOrADirectoryOfThatName) {
  TempDir dir;
  RunResult r = run_tool(dir.path(), {"-T"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(out_of(r), "File ORVEN.STA not found.\n");
  // Then, on standard error, the places looked in, in order.
  const std::string err = without_carriage_returns(r.err);
  // The path between this beginning and the ending checked next depends on where the program was
  // built, so only the two fixed parts are compared.
  EXPECT_EQ(err.rfind("orvenmnt: ORVEN.STA: looked for as ", 0), 0u) << err;
  EXPECT_TRUE(
      err.ends_with(" (beside the program) and ORVEN.STA (in the current directory), "
                    "ORVEN being unset; set ORVEN to the folder that holds it\n"))
      << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  // A directory under the file's name must count as not found, with the same status and line as
  // when nothing is there.
  ASSERT_EQ(::mkdir(dir.file("ORVEN.STA").c_str(), 0755), 0);
  r = run_tool(dir.path(), {"-R"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(out_of(r), "File ORVEN.STA not found.\n");
}

TEST(ToolFileSearch, VariableNamesTheDirectory) {
  if (!runs_natively()) GTEST_SKIP() << "ORVEN holds a POSIX path";
  TempDir here;
  TempDir stats;
  write_file(stats.file("ORVEN.STA"), file_of({{20, 8, 1997}, {10, 8, 1997}}));
  // An empty decoy in the current directory: it must stay empty, while the file that ORVEN points
  // to is the one repaired.
  write_file(here.file("ORVEN.STA"), "");
  RunOptions options = on_day(AUGUST_15_1997);
  options.env["ORVEN"] = stats.path() + "/";  // with one trailing separator
  const RunResult r = run_tool(here.path(), {"-R"}, options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "OK\n");
  // -R sorts by date and brings a date after today back to today: with today at 15 August, the
  // dates 20, 10 become 10, 15. Both records are kept.
  EXPECT_EQ(read_file(stats.file("ORVEN.STA")), file_of({{10, 8, 1997}, {15, 8, 1997}}));
  EXPECT_EQ(read_file(here.file("ORVEN.STA")), "");
  EXPECT_FALSE(file_exists(stats.file("ORVEN.~TA")));
}

// One run of -T. The expected output line is not stored, since result_line derives it from the
// expected status.
struct DateOrderCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> extra;  // switches besides -T
  const char* today;
  int expected;
};

TEST(ToolDateOrder, Cases) {
  const char* aug17 = "1997-08-17 12:00:00";
  // With the 18 zero bytes the file is 100 bytes long, so one record takes 82 and the tail is too
  // short to be another.
  const std::string in_order_with_tail = file_of({{1, 8, 1997}}) + std::string(18, '\0');
  // Limits come in pairs: with today at the 17th, the 17th passes and the 18th fails; 1 January
  // 1980 passes and the day before fails. Equal neighbours are in order. A stored year of 97
  // passes, though 97 read literally would be before 1980. An incomplete tail gives 2, but a bad
  // date ahead of it gives 3. The last two cases share one file, and only the clock changes the
  // verdict.
  const DateOrderCase cases[] = {
      {"empty file", "", {}, aug17, 0},
      {"one record today", file_of({{17, 8, 1997}}), {}, aug17, 0},
      {"one record tomorrow", file_of({{18, 8, 1997}}), {}, aug17, 3},
      {"same date twice", file_of({{10, 8, 1997}, {10, 8, 1997}}), {}, aug17, 0},
      {"one day back", file_of({{10, 8, 1997}, {9, 8, 1997}}), {}, aug17, 3},
      {"before 1980", file_of({{31, 12, 1979}}), {}, aug17, 3},
      {"1 January 1980", file_of({{1, 1, 1980}}), {}, aug17, 0},
      {"before -S", file_of({{14, 8, 1997}}), {"-S15.08.1997"}, aug17, 3},
      {"without -S", file_of({{14, 8, 1997}}), {}, aug17, 0},
      {"31 April", file_of({{31, 4, 1997}}), {}, aug17, 3},
      {"all zero", file_of({{0, 0, 0}}), {}, aug17, 3},
      {"year 97", file_of({{1, 8, 97}}), {}, aug17, 0},
      {"year above 32767", file_of({{1, 8, 65535}}), {}, aug17, 3},
      {"100 bytes", in_order_with_tail, {}, aug17, 2},
      {"bad date before the tail", file_of({{1, 8, 1997}, {31, 4, 1997}}) + "x", {}, aug17, 3},
      {"future record", file_of({{1, 8, 1997}, {20, 8, 1997}}), {}, aug17, 3},
      {"the same a later day",
       file_of({{1, 8, 1997}, {20, 8, 1997}}),
       {},
       "1997-08-20 08:00:00",
       0},
  };
  for (const DateOrderCase& c : cases) {
    TempDir dir;
    write_file(dir.file("ORVEN.STA"), c.bytes);
    std::vector<std::string> args = c.extra;
    args.push_back("-T");
    const RunResult r = run_tool(dir.path(), args, on_day(c.today));
    EXPECT_EQ(r.status, c.expected) << c.what;
    EXPECT_EQ(out_of(r), result_line(c.expected)) << c.what;
    // -T only reads: the file must be unchanged whatever the verdict, even after an error.
    EXPECT_EQ(read_file(dir.file("ORVEN.STA")), c.bytes) << c.what;
  }
}

TEST(ToolOutput, FailedStandardOutputEndsTheTool) {
  if (!runs_natively()) GTEST_SKIP() << "needs /dev/full";
  TempDir dir;
  // This file is in order, so -T would end with 0 if its output could be written; a 99 from -T
  // therefore comes from the failed write.
  write_file(dir.file("ORVEN.STA"), file_of({{1, 8, 1997}}));
  RunResult r = run_tool(dir.path(), {"-T"}, on_day_to_full_disk(AUGUST_15_1997));
  EXPECT_EQ(r.status, 99);
  r = run_tool(dir.path(), {}, on_day_to_full_disk(""));
  EXPECT_EQ(r.status, 99);
  // Real clock: libfaketime keeps a descriptor of its own, which would
  // take the place of the closed standard output.
  r = run_tool(dir.path(), {"-T"}, on_day_without_stdout(""));
  EXPECT_EQ(r.status, 99);
}

}  // namespace
}  // namespace orven::testing
