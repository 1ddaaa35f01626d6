// What -R must never do to files that are not its own, and what it leaves
// when it cannot finish: links planted under the names of its work and swap
// files, owners it may or may not give away, a linked ORVEN.STA, a damaged
// end, and the failures an operator meets (a lock, permissions, a full
// disk), each run as the real program.
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/maint/tool_run.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace orven::testing {
namespace {

constexpr uid_t NOBODY = 65534;

// Records told apart by their size field.
RecordFields rec(std::uint32_t id, rec_date date) {
  return {.received = date, .size = id};
}

// Record k is dated a day before record k - 1 (valid from 1980 on: k < 5712).
rec_date days_back(std::uint32_t k) {
  return {static_cast<std::uint16_t>(28 - k % 28), static_cast<std::uint16_t>(12 - (k / 28) % 12),
          static_cast<std::uint16_t>(1996 - k / 336)};
}

// A file in falling date order, and what -R -K makes of it.
struct Rearranged {
  std::string before;
  std::string after;
};

Rearranged falling_dates(std::uint32_t n) {
  StatFile before;
  StatFile after;
  for (std::uint32_t k = 0; k < n; ++k) before.add(rec(k, days_back(k)));
  for (std::uint32_t k = n; k > 0; --k) after.add(rec(k - 1, days_back(k - 1)));
  return {before.bytes(), after.bytes()};
}

const std::vector<std::string> SORT = {"-R", "-K"};

bool lstat_of(const std::string& path, struct stat& st) {
  return ::lstat(path.c_str(), &st) == 0;
}

bool is_regular(const std::string& path) {
  struct stat st;
  return lstat_of(path, st) && S_ISREG(st.st_mode);
}

std::string link_target(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
  return ec ? std::string() : target.string();
}

// The names in a directory, links included whether or not they lead anywhere.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void make_link(const std::string& target, const std::string& link) {
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link << ": " << std::strerror(errno);
}

// The tool run as nobody, without supplementary groups, on the real clock:
// libfaketime, loaded into setpriv as root, leaves a semaphore that nobody
// may not open. The records are all from the past either way.
RunOptions as_nobody() {
  RunOptions options;
  options.prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  return options;
}

// Whether nobody can run the tool and enter each of dirs; checked as nobody,
// so that whatever a path passes through counts.
bool nobody_reaches(const std::vector<std::string>& dirs) {
  const std::string program = program_from_env("ORVEN_TEST_TOOL");
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(NOBODY, NOBODY, NOBODY) != 0 ||
        ::setresuid(NOBODY, NOBODY, NOBODY) != 0) {
      ::_exit(1);
    }
    if (::access(program.c_str(), X_OK) != 0) ::_exit(1);
    for (const std::string& dir : dirs) {
      if (::access(dir.c_str(), X_OK) != 0) ::_exit(1);
    }
    ::_exit(0);
  }
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0;
}

// Whether this process may mount a tmpfs in a mount namespace of its own.
bool can_mount_tmpfs(const std::string& dir) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const bool mounted = ::unshare(CLONE_NEWNS) == 0 &&
                         ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                         ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") == 0;
    ::_exit(mounted ? 0 : 1);
  }
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0;
}

TEST(PlantedWorkFileName, LinkIsRemovedAndWhatItLeadsToIsLeftAlone) {
  if (!runs_natively()) GTEST_SKIP() << "POSIX symbolic links";
  struct Case {
    const char* what;
    bool target_exists;
  };
  for (const Case c : {Case{"a link to a file", true}, Case{"a link to a missing name", false}}) {
    TempDir dir;
    const Rearranged file = falling_dates(3);
    write_file(dir.file("ORVEN.STA"), file.before);
    if (c.target_exists) write_file(dir.file("victim"), "not the tool's");
    make_link("victim", dir.file("ORVEN.~TA"));
    const RunResult r = run_tool(dir.path(), SORT, on_day(AUGUST_15_1997));
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
    EXPECT_TRUE(is_regular(dir.file("ORVEN.STA"))) << c.what;
    EXPECT_EQ(read_file(dir.file("ORVEN.STA")), file.after) << c.what;
    if (c.target_exists) {
      EXPECT_EQ(read_file(dir.file("victim")), "not the tool's") << c.what;
      EXPECT_EQ(dir.entries(), (std::vector<std::string>{"ORVEN.STA", "victim"})) << c.what;
    } else {
      EXPECT_EQ(dir.entries(), std::vector<std::string>{"ORVEN.STA"}) << c.what;
    }
  }
}

// Some 12 MB of records, and an address space that leaves room for the
// swap file's pages but not for the records: the swap file is made.
constexpr std::uint32_t SWAPPED_RECORDS = 150'000;
RunOptions with_little_memory() {
  RunOptions options;
  options.prefix = {"/bin/sh", "-c", "ulimit -v 15000; exec \"$0\" \"$@\""};
  return options;
}

std::string mixed_dates(std::uint32_t n) {
  StatFile file;
  for (std::uint32_t k = 0; k < n; ++k) {
    file.add(rec(
        k, {static_cast<std::uint16_t>(1 + k * 7 % 28), static_cast<std::uint16_t>(1 + k * 5 % 12),
            static_cast<std::uint16_t>(1990 + k % 7)}));
  }
  return file.bytes();
}

TEST(PlantedSwapFileName, WhateverHoldsTheNameIsLeftAlone) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
  if (!runs_natively()) GTEST_SKIP() << "POSIX symbolic links and ulimit";
  const std::string before = mixed_dates(SWAPPED_RECORDS);
  const std::string victim_text = "not the tool's";
  std::string expected;
  {
    TempDir dir;
    write_file(dir.file("ORVEN.STA"), before);
    ASSERT_EQ(run_tool(dir.path(), SORT, with_little_memory()).status, 0);
    expected = read_file(dir.file("ORVEN.STA"));
    ASSERT_TRUE(expected != before) << "the file needs rearranging";
  }
  {
    // The limit does force the swap file: with all its names taken, the
    // run cannot hold the records (and follows none of the links).
    TempDir dir;
    write_file(dir.file("ORVEN.STA"), before);
    write_file(dir.file("victim"), victim_text);
    make_link("victim", dir.file("TMP$$TMP.TMP"));
    for (int k = 1; k <= 999; ++k) {
      const std::string number = std::to_string(1000 + k).substr(1);
      make_link("victim", dir.file("TMP$$TMP." + number));
    }
    const RunResult r = run_tool(dir.path(), SORT, with_little_memory());
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.err.find("the swap file TMP$$TMP.TMP could not be made: File exists"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(read_file(dir.file("ORVEN.STA")), before);
    EXPECT_EQ(read_file(dir.file("victim")), victim_text);
  }

  struct Case {
    const char* what;
    bool link;
  };
  for (const Case c : {Case{"a link to a file", true}, Case{"another run's swap file", false}}) {
    TempDir dir;
    write_file(dir.file("ORVEN.STA"), before);
    write_file(dir.file("victim"), victim_text);
    if (c.link) {
      make_link("victim", dir.file("TMP$$TMP.TMP"));
    } else {
      write_file(dir.file("TMP$$TMP.TMP"), "another run's swap file");
    }
    const RunResult r = run_tool(dir.path(), SORT, with_little_memory());
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
    EXPECT_TRUE(is_regular(dir.file("ORVEN.STA"))) << c.what;
    EXPECT_TRUE(read_file(dir.file("ORVEN.STA")) == expected) << c.what;
    EXPECT_EQ(read_file(dir.file("victim")), victim_text) << c.what;
    if (c.link) {
      EXPECT_EQ(link_target(dir.file("TMP$$TMP.TMP")), "victim") << c.what;
    } else {
      EXPECT_EQ(read_file(dir.file("TMP$$TMP.TMP")), "another run's swap file") << c.what;
    }
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"ORVEN.STA", "TMP$$TMP.TMP", "victim"}))
        << c.what;
  }
}

TEST(NewFileAccess, RootKeepsAnotherUsersOwnerGroupAndMode) {
  if (!runs_natively()) GTEST_SKIP() << "POSIX owners and permission bits";
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file away needs root";
  TempDir dir;
  const Rearranged file = falling_dates(3);
  const std::string stat = dir.file("ORVEN.STA");
  write_file(stat, file.before);
  ASSERT_EQ(::chown(stat.c_str(), 1234, 5678), 0);
  ASSERT_EQ(::chmod(stat.c_str(), 0640), 0);
  const RunResult r = run_tool(dir.path(), SORT, on_day(AUGUST_15_1997));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(stat), file.after);
  struct stat st;
  ASSERT_TRUE(lstat_of(stat, st));
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 5678u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(NewFileAccess, OwnerThatCannotBeGivenLeavesTheFileAndACompleteWorkFile) {
  if (!runs_natively()) GTEST_SKIP() << "POSIX owners and permission bits";
  if (::geteuid() != 0) GTEST_SKIP() << "setpriv needs root";
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  if (!nobody_reaches({dir.path()})) GTEST_SKIP() << "nobody cannot reach the tool or the file";
  const Rearranged file = falling_dates(3);
  const std::string stat = dir.file("ORVEN.STA");
  write_file(stat, file.before);
  ASSERT_EQ(::chmod(stat.c_str(), 0666), 0);  // root's, yet nobody may write it
  const RunResult r = run_tool(dir.path(), SORT, as_nobody());
  EXPECT_EQ(r.status, EACCES);
  EXPECT_EQ(r.out, "");  // the reason is on standard error
  EXPECT_NE(r.err.find("the new file cannot be given its owner and group (0:0)"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("ORVEN.~TA"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(stat), file.before);
  struct stat st;
  ASSERT_TRUE(lstat_of(stat, st));
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(read_file(dir.file("ORVEN.~TA")), file.after);
}

TEST(LinkedStatFile, TheFileIsRearrangedWhereItIsAndTheLinkStays) {
  if (!runs_natively()) GTEST_SKIP() << "POSIX symbolic links";
  TempDir top;
  const std::string bbs = top.file("bbs");
  const std::string data = top.file("data");
  ASSERT_EQ(::mkdir(bbs.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(data.c_str(), 0755), 0);
  const Rearranged file = falling_dates(3);
  write_file(data + "/ORVEN.STA", file.before);
  make_link("../data/ORVEN.STA", bbs + "/ORVEN.STA");
  const RunResult r = run_tool(bbs, SORT, on_day(AUGUST_15_1997));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("rearranged: 3 records kept"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(data + "/ORVEN.STA"), file.after);
  EXPECT_EQ(link_target(bbs + "/ORVEN.STA"), "../data/ORVEN.STA");
  EXPECT_EQ(names_in(bbs), std::vector<std::string>{"ORVEN.STA"});
  EXPECT_EQ(names_in(data), std::vector<std::string>{"ORVEN.STA"});
}

TEST(DamagedEnd, RefusedUntilCutAndTheCutBytesAreKept) {
  TempDir dir;
  const std::string stat = dir.file("ORVEN.STA");
  const std::string tail(18, 'y');
  StatFile in_order;
  in_order.add(rec(1, {1, 8, 1997})).add(rec(2, {2, 8, 1997}));
  const std::string damaged = in_order.bytes() + tail;  // 182 bytes
  for (const char* mode : {"-T", "-R"}) {
    write_file(stat, damaged);
    const RunResult r = run_tool(dir.path(), {mode}, on_day(AUGUST_15_1997));
    EXPECT_EQ(r.status, 2) << mode;
    EXPECT_EQ(out_of(r), result_line(2)) << mode;
    EXPECT_NE(r.err.find("the last 18 bytes of its 182 are not a whole record"), std::string::npos)
        << mode << ": " << r.err;
    EXPECT_NE(r.err.find("'orvenmnt -R -C'"), std::string::npos) << mode << ": " << r.err;
    EXPECT_EQ(read_file(stat), damaged) << mode;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"ORVEN.STA"}) << mode;
  }

  const Rearranged file = falling_dates(3);
  write_file(stat, file.before + tail);
  RunResult r = run_tool(dir.path(), {"-R", "-C", "-K"}, on_day(AUGUST_15_1997));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("its damaged end (18 bytes) was cut off and saved in"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("ORVEN.CUT"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(stat), file.after);
  EXPECT_EQ(read_file(dir.file("ORVEN.CUT")), tail);

  // The first cut is not overwritten by the next one.
  const std::string second_tail = "\x01\x02\x03";
  write_file(stat, in_order.bytes() + second_tail);
  r = run_tool(dir.path(), {"-R", "-C"}, on_day(AUGUST_15_1997));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("ORVEN.C01"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(stat), in_order.bytes());
  EXPECT_EQ(read_file(dir.file("ORVEN.CUT")), tail);
  EXPECT_EQ(read_file(dir.file("ORVEN.C01")), second_tail);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"ORVEN.C01", "ORVEN.CUT", "ORVEN.STA"}));
}

TEST(DateOrderTest, TheFirstRecordOutOfOrderIsNamed) {
  TempDir dir;
  StatFile file;
  file.add(rec(1, {1, 8, 1997})).add(rec(2, {5, 8, 1997})).add(rec(3, {3, 8, 1997}));
  write_file(dir.file("ORVEN.STA"), file.bytes());
  const RunResult r = run_tool(dir.path(), {"-T"}, on_day(AUGUST_15_1997));
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("record 3 is dated"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("before record 2"), std::string::npos) << r.err;
}

// What stands in the way of a rearrangement.
enum class Trouble { locked, read_only_directory, unreadable, full_disk, write_protected };

struct FailureCase {
  const char* name;
  Trouble trouble;
  int status;
  std::vector<std::string> words;  // in the one line on standard error
  bool work_file_kept;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class Failure : public ::testing::TestWithParam<FailureCase> {};

// The tool runs on a tmpfs of 64 KiB mounted over disk in a mount
// namespace of its own; ORVEN.STA is moved there first and whatever the
// tool leaves is moved back, so that the run's result can be seen from here.
RunOptions on_full_disk(const std::string& disk) {
  RunOptions options = on_day(AUGUST_15_1997);
  const std::string script =
      "mount -t tmpfs -o size=64k tmpfs \"$0\" && mv ORVEN.STA \"$0\"/ || exit 125\n"
      "(cd \"$0\" && exec \"$@\"); status=$?\n"
      "mv \"$0\"/* . || exit 125\n"
      "exit $status\n";
  options.prefix = {"unshare", "-m", "sh", "-c", script, disk};
  return options;
}

TEST_P(Failure, OneLineSaysWhyAndTheFileIsAsItWas) {
  const FailureCase& c = GetParam();
  if (!runs_natively()) GTEST_SKIP() << "POSIX locks, owners and mounts";
  const bool needs_root = c.trouble == Trouble::read_only_directory ||
                          c.trouble == Trouble::unreadable || c.trouble == Trouble::full_disk;
  if (needs_root && ::geteuid() != 0) GTEST_SKIP() << "needs root";
  TempDir dir;
  TempDir disk;
  // 500 records (41,000 bytes): the old file fits on the small disk, a
  // second copy does not.
  const Rearranged file = falling_dates(500);
  const std::string stat = dir.file("ORVEN.STA");
  write_file(stat, file.before);
  RunOptions options = on_day(AUGUST_15_1997);
  int held = -1;
  switch (c.trouble) {
    case Trouble::locked:
      held = ::open(stat.c_str(), O_RDONLY);
      ASSERT_GE(held, 0);
      ASSERT_EQ(::flock(held, LOCK_EX), 0);
      break;
    case Trouble::read_only_directory:
    case Trouble::unreadable:
      ASSERT_EQ(::chmod(dir.path().c_str(), c.trouble == Trouble::unreadable ? 0777 : 0755), 0);
      if (!nobody_reaches({dir.path()})) GTEST_SKIP() << "nobody cannot reach the tool or the file";
      ASSERT_EQ(::chmod(stat.c_str(), c.trouble == Trouble::unreadable ? 0600 : 0644), 0);
      options = as_nobody();
      break;
    case Trouble::full_disk:
      if (!can_mount_tmpfs(disk.path())) GTEST_SKIP() << "cannot mount a tmpfs";
      options = on_full_disk(disk.path());
      break;
    case Trouble::write_protected:
      ASSERT_EQ(::chmod(stat.c_str(), 0444), 0);
      break;
  }
  const RunResult r = run_tool(dir.path(), SORT, options);
  if (held >= 0) ::close(held);
  ASSERT_NE(r.status, 125) << "the disk could not be set up or emptied: " << r.err;
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_EQ(out_of(r), c.status == EACCES ? std::string() : result_line(c.status));
  EXPECT_EQ(r.err.rfind("orvenmnt: ORVEN.STA: ", 0), 0u) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  for (const std::string& word : c.words) {
    EXPECT_NE(r.err.find(word), std::string::npos) << word << " in: " << r.err;
  }
  EXPECT_EQ(read_file(stat), file.before);
  if (c.work_file_kept) {
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"ORVEN.STA", "ORVEN.~TA"}));
    EXPECT_EQ(read_file(dir.file("ORVEN.~TA")), file.after);
  } else {
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"ORVEN.STA"});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rearrangement, Failure,
    ::testing::Values(
        FailureCase{"Locked",
                    Trouble::locked,
                    2,
                    {"cannot lock", "Resource temporarily unavailable", "another program"},
                    false},
        FailureCase{
            "ReadOnlyDirectory",
            Trouble::read_only_directory,
            2,
            {"cannot create the work file ORVEN.~TA", "Permission denied", "nothing was changed"},
            false},
        FailureCase{
            "Unreadable", Trouble::unreadable, 2, {"cannot open", "Permission denied"}, false},
        FailureCase{"FullDisk",
                    Trouble::full_disk,
                    2,
                    {"the work file ORVEN.~TA", "No space left on device", "nothing was changed"},
                    false},
        FailureCase{"WriteProtected",
                    Trouble::write_protected,
                    EACCES,
                    {"is write-protected", "the rearranged records are in ORVEN.~TA"},
                    true}),
    [](const ::testing::TestParamInfo<FailureCase>& param) { return param.param.name; });

}  // namespace
}  // namespace orven::testing

namespace orven::testing {
namespace {

// A folder named by ORVEN that the user may not enter is said, with why,
// before the tool goes on to the next place.
TEST(OrvenVariable, AFolderTheUserCannotEnterIsSaidAndSkipped) {
  if (!runs_natively() || ::geteuid() != 0) GTEST_SKIP() << "setpriv needs root";
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  const std::string locked = dir.file("locked");
  const std::string here = dir.file("here");
  ASSERT_EQ(::mkdir(locked.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(here.c_str(), 0755), 0);
  const std::string records = StatFile().add({.received = {1, 8, 1997}}).bytes();
  write_file(locked + "/ORVEN.STA", records);
  write_file(here + "/ORVEN.STA", records);
  if (!nobody_reaches({dir.path(), here})) GTEST_SKIP() << "nobody cannot reach the test folders";
  RunOptions options = as_nobody();
  options.env["ORVEN"] = locked;
  const RunResult r = run_tool(here, {"-T"}, options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(out_of(r), result_line(0));
  EXPECT_NE(r.err.find("orvenmnt: " + locked + ": cannot be entered, so it is skipped (ORVEN)"),
            std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace orven::testing
