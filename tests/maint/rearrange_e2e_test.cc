// The rearrangement (-R), run as the real program.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/maint/tool_run.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace orven::testing {
namespace {

// Records told apart by their size field.
RecordFields rec(std::uint32_t id, rec_date date, std::string_view areatag = "AREA") {
  // The file name is left at its default, which the tool prints as FILE.ZIP in its removal lines.
  return {.received = date, .size = id, .areatag = areatag};
}

// Each test has a directory of its own, but calls within one test share it: rearrange() writes
// ORVEN.STA anew, while other files left by an earlier run stay.
class Rearrange : public ::testing::Test {
 protected:
  // Tests that must change the file between writing and running it (its mode, a lock) call
  // write_file and run_tool themselves instead.
  RunResult rearrange(const std::string& bytes, std::vector<std::string> args = {},
                      const char* today = AUGUST_15_1997) {
    write_file(dir_.file("ORVEN.STA"), bytes);
    args.push_back("-R");
    return run_tool(dir_.path(), args, on_day(today));
  }
  std::string result() const { return read_file(dir_.file("ORVEN.STA")); }

  TempDir dir_;
};

// Without -K a record may not be older than the one before it. Record 3 (11 August) follows 12
// August and so takes that date, which leaves the order 1, 2, 3 as it was.
TEST_F(Rearrange, DatesThatGoBackTakeThePreviousDate) {
  StatFile in;
  in.add(rec(1, {10, 8, 1997})).add(rec(2, {12, 8, 1997})).add(rec(3, {11, 8, 1997}));
  const RunResult r = rearrange(in.bytes());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(out_of(r), "OK\n");
  StatFile out;
  out.add(rec(1, {10, 8, 1997})).add(rec(2, {12, 8, 1997})).add(rec(3, {12, 8, 1997}));
  EXPECT_EQ(result(), out.bytes());
  EXPECT_FALSE(file_exists(dir_.file("ORVEN.~TA")));
}

// A record at the start has no previous date to take, so it gets the lower bound: 1.1.1980 by
// default, or the day given with -S. 31 April is no date at all; 20 July is a real one, but lies
// before the bound of 1 August.
TEST_F(Rearrange, RecordsBeforeTheFirstValidDateTakeTheEarliestDate) {
  StatFile in;
  in.add(rec(1, {31, 4, 1997})).add(rec(2, {10, 8, 1997}));
  ASSERT_EQ(rearrange(in.bytes()).status, 0);
  StatFile out;
  out.add(rec(1, {1, 1, 1980})).add(rec(2, {10, 8, 1997}));
  EXPECT_EQ(result(), out.bytes());

  StatFile july;
  july.add(rec(1, {20, 7, 1997})).add(rec(2, {10, 8, 1997}));
  ASSERT_EQ(rearrange(july.bytes(), {"-S01.08.1997"}).status, 0);
  StatFile august;
  august.add(rec(1, {1, 8, 1997})).add(rec(2, {10, 8, 1997}));
  EXPECT_EQ(result(), august.bytes());
}

// The date in 2099 must not count as the previous date for record 3, or that would be raised too.
// Record 3 keeps 11 August, and record 2, now dated 15 August, moves behind it.
TEST_F(Rearrange, FutureDatesTakeTodayAndAreSortedIn) {
  StatFile in;
  in.add(rec(1, {10, 8, 1997})).add(rec(2, {1, 1, 2099})).add(rec(3, {11, 8, 1997}));
  ASSERT_EQ(rearrange(in.bytes()).status, 0);
  StatFile out;
  out.add(rec(1, {10, 8, 1997})).add(rec(3, {11, 8, 1997})).add(rec(2, {15, 8, 1997}));
  EXPECT_EQ(result(), out.bytes());
}

// With -K only a date that cannot exist is changed: 31 April becomes 0.0.0 and sorts before all
// others. 1970 and 2099 are kept although they lie outside the range from 1980 to today, so the
// order is 2, 4, 1, 3.
TEST_F(Rearrange, KeepDatesWritesInvalidDatesAsZeroFirst) {
  StatFile in;
  in.add(rec(1, {10, 8, 1997})).add(rec(2, {31, 4, 1997})).add(rec(3, {1, 1, 2099}));
  in.add(rec(4, {1, 1, 1970}));
  ASSERT_EQ(rearrange(in.bytes(), {"-K"}).status, 0);
  StatFile out;
  out.add(rec(2, {0, 0, 0})).add(rec(4, {1, 1, 1970})).add(rec(1, {10, 8, 1997}));
  out.add(rec(3, {1, 1, 2099}));
  EXPECT_EQ(result(), out.bytes());
}

TEST_F(Rearrange, TwoDigitYearsComeBackWithFourDigits) {
  StatFile in;
  in.add(rec(1, {1, 8, 97}));
  ASSERT_EQ(rearrange(in.bytes()).status, 0);
  StatFile out;
  out.add(rec(1, {1, 8, 1997}));
  EXPECT_EQ(result(), out.bytes());
  // The first run has rewritten the file, so the two-digit input is put back to show that -K
  // widens the year as well.
  ASSERT_EQ(rearrange(in.bytes(), {"-K"}).status, 0);
  EXPECT_EQ(result(), out.bytes());
}

TEST_F(Rearrange, RemovalsPrintALineAndTheKeptTagsAreUpperCased) {
  StatFile in;
  in.add({.received = {1, 8, 1997}, .size = 1, .file_name = "NEWS.ZIP", .areatag = "newsfeed"});
  // The escape ends before the z, which is no hex digit. Upper-casing turns that z into Z but
  // leaves the byte 0x84 alone.
  in.add({.received = {2, 8, 1997}, .size = 2, .file_name = "KEEP.ZIP", .areatag = "Files-\x84z"});
  in.add({.received = {3, 8, 1997}, .size = 3, .file_name = "report.zip", .areatag = "Beta-Test"});
  in.add({.received = {4, 8, 1997}, .size = 4, .file_name = "KEEP2.ZIP", .areatag = "news"});
  // Masks match whatever the case, and a star also matches nothing: news* takes both "newsfeed"
  // and "news", *test takes "Beta-Test". The removal lines show the area in upper case but the
  // file name as stored.
  const RunResult r = rearrange(in.bytes(), {"-Pnews*,*test"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(out_of(r),
            "File NEWS.ZIP removed from area NEWSFEED.\n"
            "File report.zip removed from area BETA-TEST.\n"
            "File KEEP2.ZIP removed from area NEWS.\n"
            "OK\n");
  StatFile out;
  out.add({.received = {2, 8, 1997}, .size = 2, .file_name = "KEEP.ZIP", .areatag = "FILES-\x84Z"});
  EXPECT_EQ(result(), out.bytes());
}

// A tag holds the node's DOS code page (437 here: 0x8E is "Ä"). Natively
// the mask is those bytes; the Windows build takes its arguments as
// Unicode, so there the mask is typed as "Ä" and must still match.
TEST_F(Rearrange, MaskWithANationalLetterMatchesTheTagsCodePage) {
  StatFile in;
  in.add({.received = {1, 8, 1997}, .size = 1, .file_name = "A.ZIP", .areatag = "\x8eRGER"});
  // The plain A shows that the national letter is not folded to its base letter: this record must
  // stay.
  in.add({.received = {2, 8, 1997}, .size = 2, .file_name = "B.ZIP", .areatag = "ARGER"});
  const std::string mask = runs_natively() ? "-P\x8eRGER*" : "-P\xc3\x84RGER*";
  const RunResult r = rearrange(in.bytes(), {mask});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(out_of(r), "File A.ZIP removed from area \x8eRGER.\nOK\n");
  StatFile out;
  out.add({.received = {2, 8, 1997}, .size = 2, .file_name = "B.ZIP", .areatag = "ARGER"});
  EXPECT_EQ(result(), out.bytes());
}

TEST_F(Rearrange, MasksThatRemoveEveryRecordLeaveAnEmptyFile) {
  StatFile in;
  in.add(rec(1, {1, 8, 1997}, "A")).add(rec(2, {2, 8, 1997}, "B"));
  const RunResult r = rearrange(in.bytes(), {"-P*"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(out_of(r),
            "File FILE.ZIP removed from area A.\n"
            "File FILE.ZIP removed from area B.\n"
            "OK\n");
  EXPECT_EQ(result(), "");
}

// A file that does not end on a record boundary is refused as a whole. In the last case even the
// one good record before the 18 stray bytes is neither rewritten nor saved elsewhere.
TEST_F(Rearrange, FilesWithoutWholeRecordsAtTheEnd) {
  struct Case {
    std::string bytes;
    // Serves both as the exit status and as the key to the line expected on standard output.
    int expected;
  };
  const Case cases[] = {
      {"", 0},
      {std::string(50, 'x'), 2},
      {record_bytes(rec(1, {10, 8, 1997})) + std::string(18, 'y'), 2},
  };
  for (const Case& c : cases) {
    const RunResult r = rearrange(c.bytes);
    EXPECT_EQ(r.status, c.expected) << c.bytes.size() << " bytes";
    EXPECT_EQ(out_of(r), result_line(c.expected)) << c.bytes.size() << " bytes";
    EXPECT_EQ(result(), c.bytes) << c.bytes.size() << " bytes";
    EXPECT_FALSE(file_exists(dir_.file("ORVEN.~TA")));
  }
}

// The count is chosen to overflow a 16-bit record counter or index.
TEST_F(Rearrange, MoreThan65535RecordsAreAllKept) {
  // 70000 records in falling date order: every one comes back, in order.
  constexpr std::uint32_t N = 70000;
  StatFile in;
  // Each year takes 336 records (12 months of 28 days), so k = 0 is 28.12.1996, k = 28 is
  // 28.11.1996 and k = 336 is 28.12.1995. Stopping at day 28 keeps every date valid.
  for (std::uint32_t k = 0; k < N; ++k) {
    const auto day = static_cast<std::uint16_t>(28 - k % 28);
    const auto month = static_cast<std::uint16_t>(12 - (k / 28) % 12);
    const auto year = static_cast<std::uint16_t>(1996 - k / (28 * 12));
    in.add(rec(k, {day, month, year}));
  }
  // Without -K every later record would take the date of the first, the newest, and nothing would
  // be left to sort.
  ASSERT_EQ(rearrange(in.bytes(), {"-K"}).status, 0);
  const std::string out = result();
  ASSERT_EQ(out.size(), in.bytes().size());
  // The output holds exactly N records, so N different ids among them prove that none was lost or
  // doubled.
  std::vector<bool> seen(N);
  std::uint32_t previous = 0;
  for (std::size_t k = 0; k < N; ++k) {
    stat_rec r;
    decode_stat_rec(reinterpret_cast<const std::uint8_t*>(out.data()) + k * STAT_REC_SIZE, r);
    ASSERT_LT(r.size, N);
    seen[r.size] = true;
    // Year, month and day as one number that compares in date order: 28.12.1996 gives 19961228.
    // Equal dates would pass.
    const std::uint32_t date = r.received.year * 10000u + r.received.month * 100u + r.received.day;
    ASSERT_LE(previous, date) << "record " << k;
    previous = date;
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), N);
  // Back to 1788: the test needs an earlier lower bound.
  EXPECT_EQ(run_tool(dir_.path(), {"-T", "-S01.01.1700"}, on_day(AUGUST_15_1997)).status, 0);
}

TEST_F(Rearrange, LongerLeftOverWorkFileLeavesNoTail) {
  // The result is 164 bytes, so writing over this file without emptying it would leave 836 bytes
  // of z at the end.
  write_file(dir_.file("ORVEN.~TA"), std::string(1000, 'z'));
  StatFile in;
  in.add(rec(1, {11, 8, 1997})).add(rec(2, {10, 8, 1997}));
  ASSERT_EQ(rearrange(in.bytes(), {"-K"}).status, 0);
  StatFile out;
  out.add(rec(2, {10, 8, 1997})).add(rec(1, {11, 8, 1997}));
  EXPECT_EQ(result(), out.bytes());
  EXPECT_FALSE(file_exists(dir_.file("ORVEN.~TA")));
}

TEST_F(Rearrange, BytesNothingInterpretsSurvive) {
  // Reserved bytes and whatever follows the terminators of the text fields
  // come back as they were; only the date is written anew (year 97 as 1997).
  std::string bytes = record_bytes({.received = {11, 8, 97},
                                    .size = 1,
                                    .file_name = "A.ZIP",
                                    .areatag = "area",
                                    .reserved = {0xde, 0xad, 0xbe, 0xef}});
  // The name field starts at offset 22; "A.ZIP" and its terminator take 6 bytes, so these land
  // just behind them. The tag at offset 42 is treated likewise, with 5 bytes for "area". It stays
  // in lower case because no mask is given.
  std::memcpy(bytes.data() + 22 + 6, "junk\xff", 5);
  std::memcpy(bytes.data() + 42 + 5, "rest\x01", 5);
  const std::string second = record_bytes(rec(2, {12, 8, 1997}));
  const RunResult r = rearrange(bytes + second);
  EXPECT_EQ(r.status, 0);
  std::string expected = bytes;
  // The date starts at offset 8 with day and month, two bytes each, so the year is at offset 12.
  store_u16(reinterpret_cast<std::uint8_t*>(expected.data()) + 8 + 4, 1997);
  EXPECT_EQ(result(), expected + second);
}

// The work file is complete, so the result is not lost when the old file may not be replaced.
// Record 2 has the date of record 1 there, as -K is not given.
TEST_F(Rearrange, WriteProtectedFileStaysAndTheWorkFileHoldsTheResult) {
  if (!runs_natively()) GTEST_SKIP() << "POSIX permission bits";
  StatFile in;
  in.add(rec(1, {11, 8, 1997})).add(rec(2, {10, 8, 1997}));
  write_file(dir_.file("ORVEN.STA"), in.bytes());
  ASSERT_EQ(::chmod(dir_.file("ORVEN.STA").c_str(), 0444), 0);
  const RunResult r = run_tool(dir_.path(), {"-R"}, on_day(AUGUST_15_1997));
  EXPECT_EQ(r.status, EACCES);
  EXPECT_EQ(r.out, "");  // the reason is on standard error
  EXPECT_EQ(result(), in.bytes());
  StatFile out;
  out.add(rec(1, {11, 8, 1997})).add(rec(2, {11, 8, 1997}));
  EXPECT_EQ(read_file(dir_.file("ORVEN.~TA")), out.bytes());
}

TEST_F(Rearrange, FileLockedByAnotherProgramIsLeftAlone) {
  if (!runs_natively()) GTEST_SKIP() << "POSIX advisory lock";
  StatFile in;
  in.add(rec(1, {11, 8, 1997})).add(rec(2, {10, 8, 1997}));
  write_file(dir_.file("ORVEN.STA"), in.bytes());
  // The lock belongs to this open descriptor, which must therefore stay open until the tool has
  // ended.
  const int fd = ::open(dir_.file("ORVEN.STA").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  const RunResult r = run_tool(dir_.path(), {"-R"}, on_day(AUGUST_15_1997));
  ::close(fd);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "File I/O error\n");
  EXPECT_EQ(result(), in.bytes());
}

TEST_F(Rearrange, FailedStandardOutputBeforeTheReplacementChangesNothing) {
  if (!runs_natively()) GTEST_SKIP() << "needs /dev/full";
  StatFile in;
  // The JUNK record makes the tool print a removal line, and writing to /dev/full fails with a
  // full-disk error. That has to stop the run while the old file is still in place.
  in.add(rec(1, {11, 8, 1997}, "JUNK")).add(rec(2, {10, 8, 1997}));
  write_file(dir_.file("ORVEN.STA"), in.bytes());
  const RunResult r = run_tool(dir_.path(), {"-R", "-Pjunk"}, on_day_to_full_disk(AUGUST_15_1997));
  EXPECT_EQ(r.status, 99);
  EXPECT_EQ(result(), in.bytes());
  EXPECT_FALSE(file_exists(dir_.file("ORVEN.~TA")));
}

}  // namespace
}  // namespace orven::testing
