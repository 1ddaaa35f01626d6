/*
 * Checks the result codes of test_date_order() alone, without messages, on files written to a
 * temporary directory. Each test shares the fixture's pinned date and its environment, whose call
 * counts show that a file took several reads and whose injected failure stands in for a bad disk.
 */
#include "maint/date_test.h"

#include <gtest/gtest.h>

#include "maint/fault_env.h"
#include "maint/outcome.h"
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
  // Pinned so that the 1990 dates are in the past on any clock.
  DateOrderTest() { env_.set_local_date({15, 8, 1997}); }
  int test(const std::string& bytes) {
    testing::write_file(dir_.file("ORVEN.STA"), bytes);
    return test_date_order(env_, settings_, dir_.file("ORVEN.STA"));
  }

  FaultEnv env_;
  TempDir dir_;
  ToolSettings settings_;
};

TEST_F(DateOrderTest, RecordsAcrossReadBlocksAreAllChecked) {
  StatFile ordered;
  for (int k = 0; k < 30000; ++k) ordered.add({.received = {1, 1, 1990}});
  EXPECT_EQ(test(ordered.bytes()), RESULT_OK);
  // Proves that the file really spans several reads.
  EXPECT_GT(env_.calls(Op::read), 2);

  StatFile late_fault = ordered;
  // Breaks the order in the last record only, so an early stop would miss it.
  late_fault.add({.received = {31, 12, 1989}});
  EXPECT_EQ(test(late_fault.bytes()), RESULT_DATE_ORDER);
}

TEST_F(DateOrderTest, FailedReadIsAFileError) {
  StatFile ordered;
  for (int k = 0; k < 30000; ++k) ordered.add({.received = {1, 1, 1990}});
  // Failing the second read shows that records already passed do not turn the result into success.
  env_.fail_nth(Op::read, 2);
  EXPECT_EQ(test(ordered.bytes()), RESULT_FILE_ERROR);
  EXPECT_TRUE(env_.injected());
}

TEST_F(DateOrderTest, DateFaultBeforeAnIncompleteRecordComesFirst) {
  StatFile file;
  file.add({.received = {1, 1, 1990}}).add({.received = {31, 4, 1990}});
  EXPECT_EQ(test(file.bytes() + "tail"), RESULT_DATE_ORDER);
  StatFile good;
  // Dates in order this time, so the incomplete record decides the result.
  good.add({.received = {1, 1, 1990}}).add({.received = {2, 1, 1990}});
  EXPECT_EQ(test(good.bytes() + "tail"), RESULT_FILE_ERROR);
}

TEST_F(DateOrderTest, MissingFileIsAFileError) {
  EXPECT_EQ(test_date_order(env_, settings_, dir_.file("nothing")), RESULT_FILE_ERROR);
}

}  // namespace
}  // namespace orven
