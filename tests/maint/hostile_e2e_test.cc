// The rearrangement where the world works against it: closed standard
// streams, a signal in the middle, access control lists, hard links, a
// FIFO, a folder link switched during the run, files the system will not
// let go of, and little memory. Each is made as the world makes it (a
// shell, kill, setfacl, ln, mkfifo, chattr, ulimit), never injected.
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/maint/held_tool.h"
#include "tests/maint/tool_run.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace orven::testing {
namespace {

// Records out of date order, and the same records sorted by -R (all are
// dated before today, and their sizes tell them apart).
std::string unsorted(int n) {
  StatFile file;
  for (int k = 0; k < n; ++k) {
    file.add({.received = {static_cast<std::uint16_t>(1 + (k * 7) % 28), 8, 1997},
              .size = static_cast<std::uint32_t>(k)});
  }
  return file.bytes();
}

std::string sorted_by_tool(const std::string& bytes, const char* today = AUGUST_15_1997) {
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), bytes);
  const RunResult r = run_tool(dir.path(), {"-R"}, on_day(today));
  EXPECT_EQ(r.status, 0) << r.err;
  return read_file(dir.file("ORVEN.STA"));
}

// An append cut short: 17 bytes of a record that never ended.
const std::string DAMAGED_END(17, 'x');

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// `command` through the shell, in dir; its exit status.
int shell(const std::string& dir, const std::string& command) {
  return std::system(("cd '" + dir + "' && " + command).c_str());
}

bool can_hold_the_tool() {
  return runs_natively() && ::access(STRACE, X_OK) == 0;
}

TEST(ClosedStreams, NothingOfTheToolsOwnGoesIntoTheFiles) {
  if (!runs_natively()) GTEST_SKIP() << "a native program's descriptors";
  const std::string records = unsorted(40);
  const std::string expected = sorted_by_tool(records, "");
  // The note about the damaged end would be the first thing written to a
  // closed standard error, and the work file the first file opened.
  const struct {
    const char* redirections;
    int status;
  } cases[] = {{"0<&-", 0}, {"1>&-", 99}, {"2>&-", 0}, {"1>&- 2>&-", 99}, {"0<&- 1>&- 2>&-", 99}};
  for (const auto& c : cases) {
    TempDir dir;
    write_file(dir.file("ORVEN.STA"), records + DAMAGED_END);
    RunOptions options;  // the real clock: libfaketime opens descriptors of its own
    options.prefix = {"/bin/bash", "-c", std::string("exec \"$0\" \"$@\" ") + c.redirections};
    const RunResult r = run_tool(dir.path(), {"-R", "-C"}, options);
    EXPECT_EQ(r.status, c.status) << c.redirections;
    EXPECT_TRUE(read_file(dir.file("ORVEN.STA")) == expected) << c.redirections;
    EXPECT_EQ(read_file(dir.file("ORVEN.CUT")), DAMAGED_END) << c.redirections;
    EXPECT_FALSE(file_exists(dir.file("ORVEN.~TA"))) << c.redirections;
  }
}

// Sends signal to the held tool and checks that it ended by it, with
// ORVEN.STA as before and neither temporary left; label names the case.
void expect_signal_leaves_the_file(HeldTool& tool, TempDir& dir, const std::string& before,
                                   int signal, const std::string& label) {
  ASSERT_EQ(::kill(tool.pid(), signal), 0) << label;
  const RunResult r = tool.finish();
  EXPECT_EQ(r.status, 128 + signal) << label << ": " << r.err;
  EXPECT_TRUE(read_file(dir.file("ORVEN.STA")) == before) << label;
  EXPECT_FALSE(file_exists(dir.file("ORVEN.~TA"))) << label;
  EXPECT_FALSE(file_exists(dir.file("ORVEN.CUT"))) << label;
}

// A signal that ends the tool while its temporaries exist removes them and
// leaves ORVEN.STA as it was; once the new file is in place, the saved
// damaged end stays with it.
TEST(Signals, EndingTheToolLeavesNoHalfDoneFiles) {
  if (!can_hold_the_tool()) GTEST_SKIP() << "strace of a native program";
  const std::string records = unsorted(300);
  const std::string before = records + DAMAGED_END;
  const std::string expected = sorted_by_tool(records, "");  // strace runs it on the real clock
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    // Held (long enough for a loaded machine to send the signal meanwhile)
    // at the second flush: that of the saved damaged end, with the
    // complete work file beside it.
    TempDir dir;
    write_file(dir.file("ORVEN.STA"), before);
    HeldTool tool(dir.path(), fsyncs(), "3s", 2, {"-R", "-C"});
    // strace stops the tool for a moment at the first flush too.
    ASSERT_TRUE(tool.wait_until_held([&] { return file_exists(dir.file("ORVEN.CUT")); }));
    ASSERT_TRUE(file_exists(dir.file("ORVEN.~TA")));
    ASSERT_TRUE(file_exists(dir.file("ORVEN.CUT")));
    expect_signal_leaves_the_file(tool, dir, before, signal_number, std::to_string(signal_number));
  }
  {
    // Held at the rename: the signal waits for it, and the new file and the
    // saved end stay together.
    TempDir dir;
    write_file(dir.file("ORVEN.STA"), before);
    HeldTool tool(dir.path(), renames(), "3s", std::nullopt, {"-R", "-C"});
    ASSERT_TRUE(tool.wait_until_held());
    ASSERT_EQ(::kill(tool.pid(), SIGTERM), 0);
    const RunResult r = tool.finish();
    EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
    EXPECT_TRUE(read_file(dir.file("ORVEN.STA")) == expected);
    EXPECT_EQ(read_file(dir.file("ORVEN.CUT")), DAMAGED_END);
    EXPECT_FALSE(file_exists(dir.file("ORVEN.~TA")));
  }
}

// A signal that comes the moment a temporary is made, before the tool has
// gone on, removes it too.
TEST(Signals, ATemporaryJustMadeGoesWithTheSignal) {
  if (!can_hold_the_tool()) GTEST_SKIP() << "strace of a native program";
  const std::string before = unsorted(300) + DAMAGED_END;
  for (const char* temporary : {"ORVEN.~TA", "ORVEN.CUT"}) {
    TempDir dir;
    write_file(dir.file("ORVEN.STA"), before);
    HeldTool tool(dir.path(), creation_of(temporary), "3s", std::nullopt, {"-R", "-C"});
    ASSERT_TRUE(tool.wait_until_held([&] { return file_exists(dir.file(temporary)); }))
        << temporary;
    expect_signal_leaves_the_file(tool, dir, before, SIGTERM, temporary);
  }
}

TEST(AccessControl, AclsGoWithTheNewFile) {
  if (!runs_natively()) GTEST_SKIP() << "POSIX ACLs";
  if (shell("/", "command -v setfacl getfacl setpriv >/dev/null") != 0) {
    GTEST_SKIP() << "setfacl, getfacl and setpriv are not installed";
  }
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  write_file(dir.file("ORVEN.STA"), unsorted(50));
  ::chmod(dir.file("ORVEN.STA").c_str(), 0664);
  if (shell(dir.path(), "setfacl -m u:65534:rw-,g::r--,m::rw- ORVEN.STA 2>/dev/null") != 0) {
    GTEST_SKIP() << "the file system of the test directory has no ACLs";
  }
  // The ACLs are written down outside the tool's folder, in a folder of
  // this test's own: other tests run beside it.
  TempDir notes;
  ASSERT_EQ(shell(dir.path(), "getfacl -c ORVEN.STA > " + notes.file("acl.before")), 0);
  const RunResult r = run_tool(dir.path(), {"-R"}, on_day(AUGUST_15_1997));
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(shell(dir.path(), "getfacl -c ORVEN.STA > " + notes.file("acl.after")), 0);
  EXPECT_EQ(read_file(notes.file("acl.after")), read_file(notes.file("acl.before")));
  // The user the ACL names can still append; the owning group still cannot.
  EXPECT_EQ(shell(dir.path(),
                  "setpriv --reuid=65534 --regid=65534 --clear-groups sh -c "
                  "'printf x >> ORVEN.STA' 2>/dev/null"),
            0);
  EXPECT_NE(shell(dir.path(),
                  "setpriv --reuid=65533 --regid=0 --clear-groups sh -c "
                  "'printf x >> ORVEN.STA' 2>/dev/null"),
            0);
}

TEST(HardLink, TheOtherNamesAreSaidAndKeepTheOldFile) {
  if (!runs_natively()) GTEST_SKIP() << "POSIX hard links";
  TempDir dir;
  const std::string before = unsorted(30);
  write_file(dir.file("ORVEN.STA"), before);
  ASSERT_EQ(::link(dir.file("ORVEN.STA").c_str(), dir.file("OTHER.STA").c_str()), 0);
  const RunResult r = run_tool(dir.path(), {"-R"}, on_day(AUGUST_15_1997));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.err, "has 1 other name (hard links); they keep the old records")) << r.err;
  EXPECT_EQ(read_file(dir.file("OTHER.STA")), before);
  EXPECT_EQ(read_file(dir.file("ORVEN.STA")), sorted_by_tool(before));
}

TEST(Fifo, IsNotTakenForTheStatisticsFile) {
  if (!runs_natively()) GTEST_SKIP() << "a POSIX FIFO";
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("ORVEN.STA").c_str(), 0644), 0);
  for (const char* mode : {"-T", "-R"}) {
    RunOptions options = on_day(AUGUST_15_1997);
    options.prefix = {"/usr/bin/timeout", "20"};  // 124 if it waits for a writer
    const RunResult r = run_tool(dir.path(), {mode}, options);
    EXPECT_EQ(r.status, 1) << mode << ": " << r.err;
    EXPECT_EQ(out_of(r), "File ORVEN.STA not found.\n") << mode;
    EXPECT_TRUE(has(r.err, "ORVEN.STA: is not a regular file")) << r.err;
  }
}

// A write beyond the file size limit fails like any other: said, and the
// work file goes, instead of a silent end by SIGXFSZ.
TEST(FileSizeLimit, IsAFailedWriteAndLeavesNothingBehind) {
  if (!runs_natively()) GTEST_SKIP() << "ulimit of a native program";
  TempDir dir;
  const std::string before = unsorted(2'000);  // 164,000 bytes; the limit is 51,200
  write_file(dir.file("ORVEN.STA"), before);
  RunOptions options = on_day(AUGUST_15_1997);
  options.prefix = {"/bin/sh", "-c", "ulimit -f 100; exec \"$0\" \"$@\""};
  const RunResult r = run_tool(dir.path(), {"-R"}, options);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(out_of(r), result_line(2));
  EXPECT_TRUE(has(r.err, "cannot write the work file")) << r.err;
  EXPECT_TRUE(has(r.err, "File too large")) << r.err;
  EXPECT_TRUE(read_file(dir.file("ORVEN.STA")) == before);
  EXPECT_FALSE(file_exists(dir.file("ORVEN.~TA")));
}

TEST(FolderLink, SwitchedDuringTheRunChangesNothing) {
  if (!can_hold_the_tool()) GTEST_SKIP() << "strace of a native program";
  TempDir dir;
  const std::string a = dir.file("a");
  const std::string b = dir.file("b");
  ASSERT_EQ(::mkdir(a.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(b.c_str(), 0755), 0);
  const std::string records_a = unsorted(200);
  const std::string records_b = unsorted(77);
  write_file(a + "/ORVEN.STA", records_a);
  write_file(b + "/ORVEN.STA", records_b);
  ASSERT_EQ(::symlink(a.c_str(), dir.file("stats").c_str()), 0);
  {
    // Held at the flush of the complete work file; then the link is
    // switched to the other folder in one step.
    HeldTool tool(dir.path(), fsyncs(), "3s", 1, {"-R"}, {"ORVEN=" + dir.file("stats")});
    ASSERT_TRUE(tool.wait_until_held());
    ASSERT_EQ(::symlink(b.c_str(), dir.file("stats.new").c_str()), 0);
    ASSERT_EQ(::rename(dir.file("stats.new").c_str(), dir.file("stats").c_str()), 0);
    const RunResult r = tool.finish();
    EXPECT_EQ(r.status, 0) << r.err;
  }
  EXPECT_TRUE(read_file(a + "/ORVEN.STA") == sorted_by_tool(records_a, ""));
  EXPECT_TRUE(read_file(b + "/ORVEN.STA") == records_b);
  EXPECT_FALSE(file_exists(a + "/ORVEN.~TA"));
  EXPECT_FALSE(file_exists(b + "/ORVEN.~TA"));
}

// Every failure but "not found" has a status of its own, and the result
// line is one of the tool's: the system's reason is on standard error.
TEST(ExitStatus, FilesTheSystemWillNotReplaceAreFileErrors) {
  if (!runs_natively() || ::geteuid() != 0) GTEST_SKIP() << "chattr, as root";
  for (const char* attribute : {"+i", "+a"}) {
    TempDir dir;
    const std::string before = unsorted(20);
    write_file(dir.file("ORVEN.STA"), before);
    if (shell(dir.path(), std::string("chattr ") + attribute + " ORVEN.STA 2>/dev/null") != 0) {
      GTEST_SKIP() << "the file system of the test directory has no such attributes";
    }
    const RunResult r = run_tool(dir.path(), {"-R"}, on_day(AUGUST_15_1997));
    shell(dir.path(), std::string("chattr -") + (attribute + 1) + " ORVEN.STA");
    EXPECT_EQ(r.status, 2) << attribute << ": " << r.err;
    EXPECT_EQ(out_of(r), result_line(2)) << attribute;
    EXPECT_TRUE(has(r.err, "Operation not permitted")) << r.err;
    EXPECT_EQ(read_file(dir.file("ORVEN.STA")), before) << attribute;
  }
}

TEST(ExitStatus, AWorkFileRemovedBeforeTheRenameIsSaidSo) {
  if (!can_hold_the_tool()) GTEST_SKIP() << "strace of a native program";
  TempDir dir;
  const std::string before = unsorted(20);
  write_file(dir.file("ORVEN.STA"), before);
  HeldTool tool(dir.path(), renames(), "3s");
  ASSERT_TRUE(tool.wait_until_held());
  ASSERT_EQ(::unlink(dir.file("ORVEN.~TA").c_str()), 0);
  const RunResult r = tool.finish();
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(out_of(r), result_line(2));
  EXPECT_TRUE(has(r.err, "work file ./ORVEN.~TA was removed or replaced by another program") ||
              has(r.err, "work file ORVEN.~TA was removed or replaced by another program"))
      << r.err;
  EXPECT_FALSE(has(r.err, "the rearranged records are in")) << r.err;
  EXPECT_EQ(read_file(dir.file("ORVEN.STA")), before);
}

TEST(MemoryLimit, EveryShortageIsResultFour) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limits leave";
#endif
  if (!runs_natively()) GTEST_SKIP() << "ulimit of a native program";
  TempDir dir;
  const std::string before = unsorted(50'000);
  for (int megabytes = 4; megabytes <= 40; ++megabytes) {
    for (const char* mode : {"-T", "-R"}) {
      write_file(dir.file("ORVEN.STA"), before);
      RunOptions options = on_day(AUGUST_15_1997);
      // 200: the system could not even load the program (127) at this limit.
      options.prefix = {"/bin/sh", "-c",
                        "ulimit -v " + std::to_string(megabytes * 1024) +
                            "; \"$0\" \"$@\"; s=$?; [ $s = 127 ] && exit 200; exit $s"};
      const RunResult r = run_tool(dir.path(), {mode}, options);
      if (r.status == 200) continue;
      const std::string what = std::to_string(megabytes) + " MB " + mode + ": " + r.err;
      EXPECT_TRUE(r.status == 0 || r.status == 3 || r.status == 4) << what;
      if (r.status == 4) {
        EXPECT_EQ(out_of(r), result_line(4)) << what;
        EXPECT_TRUE(has(r.err, "memory")) << what;
      }
      if (r.status != 0) {
        EXPECT_EQ(read_file(dir.file("ORVEN.STA")), before) << what;
      }
      EXPECT_FALSE(file_exists(dir.file("ORVEN.~TA"))) << what;
    }
  }
}

}  // namespace
}  // namespace orven::testing
