/*
 * Runs test_date_order() on files written to a temporary directory, with an environment that has a
 * fixed date, can fail a chosen call and captures the error output. The fixture's test() writes
 * the file and returns the result code; messages() then yields what was said since it was last
 * asked. Order matters there: a test that skips messages() leaves its text for the next call.
 */
#include "maint/date_order.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "maint/outcome.h"
#include "tests/support/fault_env.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace orven {
namespace {

using testing::FaultEnv;
using testing::Op;
using testing::StatFile;
using testing::TempDir;

// The cases of every result are run with the real program in tests/maint;
// here what only an injected fault or a large file shows.
class DateOrderTest : public ::testing::Test {
 protected:
  // Today is 15 August 1997 in these tests, whatever day they are run on.
  DateOrderTest() { env_.set_local_date({15, 8, 1997}); }
  int test(const std::string& bytes) {
    testing::write_file(dir_.file("ORVEN.STA"), bytes);
    Messages messages(env_.standard_error());
    return test_date_order(env_, settings_, dir_.file("ORVEN.STA"), messages);
  }
  // The messages so far, then forgotten.
  std::string messages() {
    // The captured text only grows, so seen_ marks where the unread part begins.
    std::string text = env_.error_text().substr(seen_);
    seen_ = env_.error_text().size();
    return text;
  }
  std::size_t seen_ = 0;

  FaultEnv env_;
  TempDir dir_;
  ToolSettings settings_;
};

TEST_F(DateOrderTest, RecordsAcrossReadBlocksAreAllChecked) {
  StatFile ordered;
  // 30000 records of 82 bytes make 2,460,000 bytes, enough for more than two reads, as the count
  // below confirms.
  for (int k = 0; k < 30000; ++k) ordered.add({.received = {1, 1, 1990}});
  EXPECT_EQ(test(ordered.bytes()), RESULT_OK);
  EXPECT_GT(env_.calls(Op::read), 2);

  StatFile late_fault = ordered;
  // One day older than the records before it, and the very last record: it is found only if the
  // previous date is carried from block to block.
  late_fault.add({.received = {31, 12, 1989}});
  EXPECT_EQ(test(late_fault.bytes()), RESULT_DATE_ORDER);
}

TEST_F(DateOrderTest, FailedReadIsAFileError) {
  StatFile ordered;
  for (int k = 0; k < 30000; ++k) ordered.add({.received = {1, 1, 1990}});
  // The first read succeeds, so the failure strikes in the middle of the file.
  env_.fail_nth(Op::read, 2);
  EXPECT_EQ(test(ordered.bytes()), RESULT_FILE_ERROR);
  EXPECT_TRUE(env_.injected());
  EXPECT_NE(messages().find("ORVEN.STA: cannot read: Input/output error"), std::string::npos);
}

// Every result but OK says which record and why, in one line.
TEST_F(DateOrderTest, EachFaultIsNamed) {
  // Needed by the last case: 31.12.1989 is also before record 1, but the earliest date must be the
  // reason given.
  settings_.earliest_date = to_date_number(1, 1, 1990);
  const struct {
    rec_date second;
    const char* says;
  } cases[] = {
      {{3, 8, 1997}, "record 2 is dated 03.08.1997, before record 1 (10.08.1997); 'orvenmnt -R'"},
      {{31, 4, 1997}, "record 2 has an invalid date (31.04.1997)"},
      {{1, 1, 2099}, "record 2 is dated 01.01.2099, after today (15.08.1997)"},
      {{31, 12, 1989}, "record 2 is dated 31.12.1989, before the earliest valid date 01.01.1990"},
  };
  for (const auto& c : cases) {
    StatFile file;
    // Record 1 is valid and five days before today, so only the second record can be at fault.
    file.add({.received = {10, 8, 1997}}).add({.received = c.second});
    EXPECT_EQ(test(file.bytes()), RESULT_DATE_ORDER) << c.says;
    const std::string said = messages();
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
}

TEST_F(DateOrderTest, DateFaultBeforeAnIncompleteRecordComesFirst) {
  StatFile file;
  file.add({.received = {1, 1, 1990}}).add({.received = {31, 4, 1990}});
  // 31 April does not exist, and that fault is met before the four stray bytes.
  EXPECT_EQ(test(file.bytes() + "tail"), RESULT_DATE_ORDER);
  StatFile good;
  good.add({.received = {1, 1, 1990}}).add({.received = {2, 1, 1990}});
  EXPECT_EQ(test(good.bytes() + "tail"), RESULT_FILE_ERROR);
  EXPECT_NE(messages().find("the last 4 bytes of its 168 are not a whole record"),
            std::string::npos);
}

TEST_F(DateOrderTest, MissingFileIsAFileError) {
  Messages quiet(env_.standard_error());
  // These messages go to the same captured output that messages() reads.
  EXPECT_EQ(test_date_order(env_, settings_, dir_.file("nothing"), quiet), RESULT_FILE_ERROR);
  EXPECT_NE(messages().find("cannot open: No such file or directory"), std::string::npos);
}

}  // namespace
}  // namespace orven
