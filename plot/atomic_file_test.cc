#include "plot/atomic_file.h"

#include <gtest/gtest.h>

#include "plot/plot_test_env.h"

namespace orven {
namespace {

using testing::MemoryFiles;

// Writes text to target through an AtomicFile; the first failure, or ok.
Status write_through(MemoryFiles& fs, const std::string& target, const std::string& text) {
  AtomicFile file(fs, target);
  if (Status s = file.open(); !s) return s;
  file.stream().put(text);
  if (Status s = file.finish(); !s) return s;
  return file.commit();
}

TEST(AtomicFile, TargetChangesOnlyAtCommit) {
  MemoryFiles fs;
  fs.files["chart.svg"] = "old";
  {
    AtomicFile file(fs, "chart.svg");
    ASSERT_TRUE(file.open());
    EXPECT_EQ(file.temporary(), "chart.svg.tmp");
    file.stream().put("new");
    ASSERT_TRUE(file.finish());
    EXPECT_EQ(fs.files["chart.svg"], "old");
    ASSERT_TRUE(file.commit());
  }
  EXPECT_EQ(fs.files, (std::map<std::string, std::string>{{"chart.svg", "new"}}));
}

TEST(AtomicFile, TakenTemporaryNamesAreLeftAlone) {
  MemoryFiles fs;
  fs.files["chart.svg.tmp"] = "another run's";
  fs.files["chart.svg.1.tmp"] = "someone's";
  {
    AtomicFile file(fs, "chart.svg");
    ASSERT_TRUE(file.open());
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
    void (*arrange)(MemoryFiles&);
  } cases[] = {
      {"write", [](MemoryFiles& fs) { fs.fail_write = 1; }},
      {"sync", [](MemoryFiles& fs) { fs.fail_sync = true; }},
      {"close", [](MemoryFiles& fs) { fs.fail_close = true; }},
      {"rename", [](MemoryFiles& fs) { fs.fail_replace = true; }},
  };
  for (const auto& c : cases) {
    MemoryFiles fs;
    fs.files["chart.svg"] = "old";
    c.arrange(fs);
    EXPECT_FALSE(write_through(fs, "chart.svg", "new")) << c.what;
    EXPECT_EQ(fs.files, (std::map<std::string, std::string>{{"chart.svg", "old"}})) << c.what;
  }
}

TEST(AtomicFile, LeftWithoutCommitRemovesTheTemporary) {
  MemoryFiles fs;
  {
    AtomicFile file(fs, "chart.svg");
    ASSERT_TRUE(file.open());
    file.stream().put("half");
    ASSERT_TRUE(file.finish());
  }
  EXPECT_TRUE(fs.files.empty());
}

TEST(AtomicFile, DevicesAreWrittenDirectly) {
  MemoryFiles fs;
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

TEST(AtomicFile, TargetsThatCannotBeWritten) {
  MemoryFiles fs;
  fs.directories.insert("charts");
  EXPECT_EQ(write_through(fs, "charts", "x").number(), EISDIR);
  EXPECT_EQ(write_through(fs, "missing/chart.svg", "x").number(), ENOENT);
  EXPECT_TRUE(fs.files.empty());
}

}  // namespace
}  // namespace orven
