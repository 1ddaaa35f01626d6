/*
 * Runs AtomicFile on a file system held in memory and compares names and contents afterwards,
 * mostly as one whole map, so that a leftover temporary fails a test just as a wrong target does.
 * FaultEnv wraps that file system where a chosen operation has to fail. Inner scopes and
 * write_through() destroy the AtomicFile before the comparison, because its destructor is what
 * cleans up.
 */
#include "plot/atomic_file.h"

#include <gtest/gtest.h>

#include "tests/support/fault_env.h"
#include "tests/support/mem_env.h"

namespace orven {
namespace {

using testing::FaultEnv;
using testing::MemEnv;
using testing::Op;

// Writes text to target through an AtomicFile; the first failure, or ok.
Status write_through(Env& fs, const std::string& target, const std::string& text) {
  // The result of put() is not looked at: the stream remembers a failure and finish() returns it.
  AtomicFile file(fs, target);
  if (Status s = file.open(); !s) return s;
  file.stream().put(text);
  if (Status s = file.finish(); !s) return s;
  return file.commit();
}

TEST(AtomicFile, TargetChangesOnlyAtCommit) {
  MemEnv fs;
  fs.files["chart.svg"] = "old";
  {
    AtomicFile file(fs, "chart.svg");
    ASSERT_TRUE(file.open());
    EXPECT_EQ(file.temporary(), "chart.svg.tmp");
    file.stream().put("new");
    ASSERT_TRUE(file.finish());
    // By now the text is complete in chart.svg.tmp; only the rename in commit() gives it the
    // target's name.
    EXPECT_EQ(fs.files["chart.svg"], "old");
    ASSERT_TRUE(file.commit());
  }
  EXPECT_EQ(fs.files, (std::map<std::string, std::string>{{"chart.svg", "new"}}));
}

TEST(AtomicFile, TakenTemporaryNamesAreLeftAlone) {
  MemEnv fs;
  fs.files["chart.svg.tmp"] = "another run's";
  fs.files["chart.svg.1.tmp"] = "someone's";
  {
    AtomicFile file(fs, "chart.svg");
    ASSERT_TRUE(file.open());
    // Variant 0 (".tmp") and variant 1 (".1.tmp") both fail with EEXIST, so the third try gets the
    // name.
    EXPECT_EQ(file.temporary(), "chart.svg.2.tmp");
    file.stream().put("new");
    ASSERT_TRUE(file.finish());
    ASSERT_TRUE(file.commit());
  }
  EXPECT_EQ(fs.files, (std::map<std::string, std::string>{{"chart.svg", "new"},
                                                          {"chart.svg.1.tmp", "someone's"},
                                                          {"chart.svg.tmp", "another run's"}}));
}

TEST(AtomicFile, EveryFailureLeavesTheTargetAndNoTemporary) {
  const struct {
    const char* what;
    Op op;
  } cases[] = {
      {"create", Op::open}, {"write", Op::write},    {"sync", Op::sync},
      {"close", Op::close}, {"rename", Op::replace},
  };
  for (const auto& c : cases) {
    MemEnv fs;
    fs.files["chart.svg"] = "old";
    FaultEnv failing(fs);
    failing.fail_nth(c.op, 1);
    EXPECT_EQ(write_through(failing, "chart.svg", "new").number(), EIO) << c.what;
    EXPECT_TRUE(failing.injected()) << c.what;
    // After a failed rename the temporary is finished but not done, so the destructor still
    // removes it.
    EXPECT_EQ(fs.files, (std::map<std::string, std::string>{{"chart.svg", "old"}})) << c.what;
  }
}

TEST(AtomicFile, LeftWithoutCommitRemovesTheTemporary) {
  MemEnv fs;
  {
    AtomicFile file(fs, "chart.svg");
    ASSERT_TRUE(file.open());
    file.stream().put("half");
    // finish() has closed the file, which leaves the destructor only the name to remove.
    ASSERT_TRUE(file.finish());
  }
  EXPECT_TRUE(fs.files.empty());
}

TEST(AtomicFile, DevicesAreWrittenDirectly) {
  MemEnv fs;
  fs.directories.insert("/dev");
  fs.files["/dev/stdout"] = "";
  fs.devices.insert("/dev/stdout");
  EXPECT_TRUE(write_through(fs, "/dev/stdout", "chart"));
  EXPECT_EQ(fs.files, (std::map<std::string, std::string>{{"/dev/stdout", "chart"}}));
  // A full device: the write fails and nothing is created beside it.
  fs.fail_write = fs.writes + 1;
  EXPECT_EQ(write_through(fs, "/dev/stdout", "chart").number(), ENOSPC);
  EXPECT_EQ(fs.files.size(), 1u);
}

// Written through its name, the statistics file would be cut: it is
// refused with nothing cut, whatever name leads to it.
TEST(AtomicFile, TargetThatLeadsToTheStatisticsFileIsRefused) {
  MemEnv fs;
  fs.directories.insert("/dev");
  fs.files["/dev/stats"] = "records";
  // Both targets are devices because the comparison with the statistics file is made only where a
  // target is opened directly.
  fs.devices.insert("/dev/stats");
  fs.files["other"] = "";
  fs.devices.insert("other");
  std::unique_ptr<ReadableFile> stat_file =
      std::move(*fs.open_read("/dev/stats", Sharing::deny_none));
  AtomicFile refused(fs, "/dev/stats");
  EXPECT_FALSE(refused.open(stat_file.get()));
  EXPECT_TRUE(refused.is_stat_file());
  EXPECT_EQ(fs.files["/dev/stats"], "records");
  // The counterpart: a device that is not the statistics file opens normally although one was
  // given.
  AtomicFile other(fs, "other");
  EXPECT_TRUE(other.open(stat_file.get()));
  EXPECT_FALSE(other.is_stat_file());
}

TEST(AtomicFile, TargetsThatCannotBeWritten) {
  MemEnv fs;
  fs.directories.insert("charts");
  EXPECT_EQ(write_through(fs, "charts", "x").number(), EISDIR);
  // The failed look-up of the name is not reported by open(); the ENOENT comes from creating the
  // temporary, and being other than EEXIST it ends the tries at once.
  EXPECT_EQ(write_through(fs, "missing/chart.svg", "x").number(), ENOENT);
  EXPECT_TRUE(fs.files.empty());
}

}  // namespace
}  // namespace orven
