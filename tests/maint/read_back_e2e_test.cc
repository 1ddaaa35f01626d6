// -R reads ORVEN.STA twice: once for the sort keys, then for the records
// themselves, in their new order, as it writes the new file. What may come
// between the two, and the swap file that holds the records instead when
// memory is short, run as the real program.
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tests/maint/held_tool.h"
#include "tests/maint/tool_run.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace orven::testing {
namespace {

// Records out of date order, some in an area that -Pjunk removes, some
// tags in lower case (upper-cased when masks are given).
std::string shuffled_records(std::uint32_t n) {
  std::mt19937 random(13);
  StatFile file;
  for (std::uint32_t k = 0; k < n; ++k) {
    file.add({.received = {static_cast<std::uint16_t>(1 + random() % 28),
                           static_cast<std::uint16_t>(1 + random() % 12),
                           static_cast<std::uint16_t>(1990 + random() % 8)},
              .size = k,
              .areatag = k % 41 == 3  ? "junk"
                         : k % 7 == 0 ? "Files"
                                      : "FILES"});
  }
  return file.bytes();
}

// The first removal of a name is that of a work file left over, once the
// keys are sorted and before the new file is made and written: only it is
// held.
HeldCalls unlinks() {
  HeldCalls calls{"unlink,unlinkat", {SYS_unlinkat}};
#ifdef SYS_unlink
  calls.numbers.push_back(SYS_unlink);
#endif
  return calls;
}

TEST(ReadBack, FileCutByAnotherProgramBeforeItsRecordsAreReadBackStaysAsCut) {
  if (!runs_natively()) GTEST_SKIP() << "strace and truncate of native programs";
  if (::access(STRACE, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  // Several blocks of records: the cut leaves the first half.
  const std::string old_bytes = shuffled_records(20000);
  const std::string cut_bytes = old_bytes.substr(0, old_bytes.size() / 2);
  // The cut must come while the tool is held; should it be slower than the
  // hold, the round proves nothing and runs again with a longer one.
  for (const char* delay : {"1s", "4s", "16s"}) {
    TempDir dir;
    write_file(dir.file("ORVEN.STA"), old_bytes);
    HeldTool tool(dir.path(), unlinks(), delay, 1);
    ASSERT_TRUE(tool.wait_until_held()) << tool.finish().err;
    ASSERT_EQ(::truncate(dir.file("ORVEN.STA").c_str(), static_cast<off_t>(cut_bytes.size())), 0);
    const bool cut_while_held = tool.held();
    const RunResult r = tool.finish();
    if (!cut_while_held) continue;
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(out_of(r), result_line(2));
    EXPECT_NE(r.err.find("was cut from 1,640,000 to 820,000 bytes while it was rearranged"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(read_file(dir.file("ORVEN.STA")) == cut_bytes);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"ORVEN.STA"});
    return;
  }
  GTEST_SKIP() << "the file was never cut while the tool was held";
}

TEST(ReadBack, SwapFileUnderAnAddressSpaceLimitWritesWhatTheKeysWrite) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
  if (!runs_natively()) GTEST_SKIP() << "ulimit and strace of a native program";
  if (::access(STRACE, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  // Some 12 MB: under the limit the file cannot be read back, so the
  // records go to the swap file (its opening is traced to show it).
  const std::string old_bytes = shuffled_records(150'000);
  const std::vector<std::string> args = {"-R", "-Pjunk"};
  TempDir keys;
  write_file(keys.file("ORVEN.STA"), old_bytes);
  const RunResult by_keys = run_tool(keys.path(), args);
  ASSERT_EQ(by_keys.status, 0) << by_keys.err;

  TempDir swapped;
  TempDir capture;
  write_file(swapped.file("ORVEN.STA"), old_bytes);
  RunOptions limited;
  limited.prefix = {"/bin/sh",
                    "-c",
                    "ulimit -v 15000; exec \"$0\" \"$@\"",
                    STRACE,
                    "-f",
                    "-o",
                    capture.file("trace"),
                    "-e",
                    "trace=openat,open"};
  const RunResult by_swap = run_tool(swapped.path(), args, limited);
  ASSERT_EQ(by_swap.status, 0) << by_swap.err;
  EXPECT_NE(read_file(capture.file("trace")).find("TMP$$TMP.TMP"), std::string::npos);

  EXPECT_TRUE(read_file(swapped.file("ORVEN.STA")) == read_file(keys.file("ORVEN.STA")));
  EXPECT_EQ(by_swap.out, by_keys.out);
  EXPECT_EQ(by_swap.err, by_keys.err);
  EXPECT_EQ(swapped.entries(), std::vector<std::string>{"ORVEN.STA"});
}

}  // namespace
}  // namespace orven::testing
