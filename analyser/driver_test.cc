/*
 * Runs the whole analyser in memory and checks what a user would get: the exit code, standard
 * output, standard error and the files left behind. A typical test stores records as ORVEN.STA in
 * the environment, arranges a fault where it needs one, calls run_analyser() with switches and
 * compares the texts with constants built here. Standard error starts with the banner line in
 * these runs, so the expected messages do too. The last test checks the exception names that the
 * driver prints after "Thrown".
 */
#include "analyser/driver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <stdexcept>

#include "common/exception_name.h"
#include "tests/support/analyser_profile.h"
#include "tests/support/fault_env.h"
#include "tests/support/mem_env.h"
#include "tests/support/records.h"

namespace orven {
namespace {

using testing::FaultEnv;
using testing::MemEnv;
using testing::Op;
using testing::StringFile;

// n records of 1000 bytes from 2:5020/960 in AREA, received 1 August 1997.
std::string records(int n) {
  testing::StatFile file;
  for (int k = 0; k < n; ++k) file.add({.received = {1, 8, 1997}, .file_name = "F.ZIP"});
  return file.bytes();
}

const std::string HEADING = "    Orven statistics:\n\n";
const std::string UNSORTED_HEADER =
    " Received       Uplink         File                    Size     Area\n" +
    std::string(73, '=') + "\n";
// "%02u/%02u/%02u  %-16s  %-20s  %10s  %s\n"
const std::string LINE = "01/08/1997  2:5020/960" + std::string(6 + 2, ' ') + "F.ZIP" +
                         std::string(15 + 2 + 5, ' ') + "1,000  AREA\n";

class Driver : public ::testing::Test {
 protected:
  int run(std::vector<std::string> args, const Profile& profile = testing::test_profile()) {
    return run_analyser(env_, profile, args, "OrvenStt");
  }
  // GoogleTest builds a new fixture for each test, so files, faults and captured texts set in one
  // test do not reach the next.
  MemEnv env_;
};

TEST_F(Driver, NoArgumentsGiveTheUsageText) {
  const Profile dos = testing::test_profile(16);
  EXPECT_EQ(run({}, dos), 99);
  EXPECT_TRUE(env_.critical_error_handler_installed);
  EXPECT_EQ(env_.out.text(), "");
  const std::string& err = env_.err.text();
  EXPECT_EQ(err.substr(0, 7), "banner\n");
  EXPECT_NE(err.find("Usage : OrvenStt [Switches] [@inifile]\n\nSwitches:\n"), std::string::npos);
  // 50 is the length of the /B line with its newline, so this also proves that nothing follows the
  // usage text.
  EXPECT_EQ(err.substr(err.size() - 50), "  /B     - brief statistics, must be used with /T\n");
}

TEST_F(Driver, OnlyTheDosBuildInstallsTheCriticalErrorHandler) {
  EXPECT_EQ(run({"/X"}), 99);
  EXPECT_FALSE(env_.critical_error_handler_installed);
  EXPECT_NE(env_.err.text().find("Usage : OrvenStt"), std::string::npos);
}

TEST_F(Driver, MissingStatisticsFile) {
  // /U parses, so the run gets as far as the search for the file. It ends before a report stream
  // is attached, which is why standard output lacks even the heading.
  EXPECT_EQ(run({"/U"}), 99);
  EXPECT_EQ(env_.err.text(),
            "banner\nFatal : cannot find ORVEN.STA\n"
            "Looked for ORVEN.STA as /opt/orven/ORVEN.STA (beside the program) and ORVEN.STA (in "
            "the current directory), ORVEN being unset; set ORVEN to the folder that holds it\n");
  EXPECT_EQ(env_.out.text(), "");
}

TEST_F(Driver, UnsortedListingOfWholeRecordsOnly) {
  // The file's length is divided by STAT_REC_SIZE and the remainder dropped, so the 36 stray bytes
  // after two whole records neither print a line nor count as an error.
  env_.files["ORVEN.STA"] = records(2) + std::string(36, 'x');
  EXPECT_EQ(run({"/U"}), 0);
  EXPECT_EQ(env_.out.text(), HEADING + UNSORTED_HEADER + LINE + LINE);
  EXPECT_EQ(env_.err.text(), "banner\n");
}

TEST_F(Driver, ReadErrorEndsWith99AndTheSystemText) {
  env_.files["ORVEN.STA"] = records(5000);  // more than one block
  // An earlier read has to succeed for the last check to find listed lines; fail() closes the
  // report stream, which writes them out, before it writes the message.
  env_.fail_read = 2;
  EXPECT_EQ(run({"/U"}), 99);
  EXPECT_EQ(env_.err.text(), "banner\n" + Status::error(EIO).text() +
                                 "\nCannot read the statistics file ORVEN.STA\n");
  // What was listed before the failure is not held back.
  EXPECT_EQ(env_.out.text().substr(0, HEADING.size() + UNSORTED_HEADER.size() + LINE.size()),
            HEADING + UNSORTED_HEADER + LINE);
}

TEST_F(Driver, FailedReportWriteEndsWith99AndAMessage) {
  env_.files["ORVEN.STA"] = records(3);
  env_.out = StringFile(/*fail_at=*/1);
  EXPECT_EQ(run({"/U"}), 99);
  EXPECT_EQ(env_.err.text(),
            "banner\nFatal : cannot write report: " + Status::error(ENOSPC).text() + "\n");
}

TEST_F(Driver, FailedCloseOfTheReportFileEndsWith99) {
  env_.files["ORVEN.STA"] = records(1);
  FaultEnv env(env_);
  env.fail_nth(Op::close, 1);
  EXPECT_EQ(run_analyser(env, testing::test_profile(), {"/A", "/Oreport.txt"}, "OrvenStt"), 99);
  EXPECT_EQ(env.error_text(),
            "banner\nFatal : cannot write report: " + Status::error(EIO).text() + "\n");
  // One close although it failed: the run reports the status and does not try the file again.
  EXPECT_EQ(env.calls(Op::close), 1);
}

TEST_F(Driver, ReportFileGetsTheReport) {
  env_.files["ORVEN.STA"] = records(1);
  FaultEnv env(env_);  // counts the closes
  EXPECT_EQ(run_analyser(env, testing::test_profile(), {"/U", "/Oreport.txt"}, "OrvenStt"), 0);
  EXPECT_EQ(env_.files["report.txt"], HEADING + UNSORTED_HEADER + LINE);
  EXPECT_EQ(env.calls(Op::close), 1);
  EXPECT_EQ(env.console_text(), "");
}

TEST_F(Driver, ReportNamesThatCannotBeUsedGoToStandardOutput) {
  const Profile dos = testing::test_profile(16);
  // The two long names straddle the profile's limit: 79 characters are still opened as a file, 80
  // are turned down by the length test in open_report().
  const struct {
    std::string name;
    bool to_file;
  } cases[] = {
      {"ORVEN.STA", false},  // the statistics file itself
      {"other.txt", true},   // another file that exists: cut and written
      {std::string(79, 'r'), true},
      {std::string(80, 'r'), false},  // longer than the DOS build's paths
  };
  const std::string report = HEADING + UNSORTED_HEADER + LINE;
  for (const auto& c : cases) {
    MemEnv env;
    env.files["ORVEN.STA"] = records(1);
    env.files["other.txt"] = "old";
    // Falling back to standard output is no failure, so the exit code is 0 for both kinds of name.
    EXPECT_EQ(run_analyser(env, dos, {"/U", "/O" + c.name}, "OrvenStt"), 0) << c.name;
    EXPECT_EQ(env.out.text(), c.to_file ? "" : report) << c.name;
    if (c.to_file) {
      EXPECT_EQ(env.files[c.name], report) << c.name;
    } else {
      // The two files are ORVEN.STA and other.txt from the setup, so a refused name has created
      // nothing.
      EXPECT_EQ(env.files.size(), 2u) << c.name << ": no file made";
      EXPECT_EQ(env.files["ORVEN.STA"], records(1)) << c.name;
    }
  }
}

TEST_F(Driver, LastPeriodIsReportedAfterTheLastRecord) {
  env_.files["ORVEN.STA"] = records(3);
  EXPECT_EQ(run({"/T7"}), 0);
  // AREA is padded by 36 to 40 columns, then come a gap of 3 and the count right-aligned in 5 (4
  // spaces and "3"), then a gap of 4 and the size in 10 (5 spaces and "3,000"). The period ends on
  // 7/8 because the seven days include the first.
  EXPECT_EQ(env_.out.text(),
            HEADING + "\nTime period: 1/8/1997 - 7/8/1997\n" +
                "Area                                 Total files    Total size\n" +
                std::string(63, '=') + "\n" + "AREA" + std::string(36 + 3 + 4, ' ') + "3" +
                std::string(4 + 5, ' ') + "3,000\n" + std::string(63, '=') +
                "\n1 file areas, 3 files, 3,000 bytes.\n");
}

TEST(ExceptionTypeName, ReadableNamesForTheStandardOnes) {
  EXPECT_EQ(exception_type_name(std::bad_alloc()), "std::bad_alloc");
  // This type derives from std::bad_alloc, so the name has to come from the object's own type and
  // not from the base it could be caught as.
  EXPECT_EQ(exception_type_name(std::bad_array_new_length()), "std::bad_array_new_length");
  EXPECT_EQ(exception_type_name(std::length_error("x")), "std::length_error");
  EXPECT_FALSE(exception_type_name(std::runtime_error("x")).empty());
}

}  // namespace
}  // namespace orven
