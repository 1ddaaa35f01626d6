#include "maint/rearrange.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "tests/support/fault_env.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace orven {
namespace {

using testing::FaultEnv;
using testing::file_exists;
using testing::Op;
using testing::read_file;
using testing::StatFile;
using testing::TempDir;
using testing::write_file;

struct RunResult {
  Outcome outcome;
  std::string out;
  std::string err;  // the messages
};

// A statistics file in a directory of its own, rearranged through an Env
// that can fail any operation. The cases of the date rules and removals are
// run with the real program in tests/maint.
class Rearrangement : public ::testing::Test {
 protected:
  Rearrangement() { env_.set_local_date({15, 8, 1997}); }

  std::string stat_name() const { return dir_.file("ORVEN.STA"); }
  std::string work_name() const { return dir_.file("ORVEN.~TA"); }
  std::string swap_name() const { return dir_.file("TMP$$TMP.TMP"); }
  std::string cut_name() const { return dir_.file("ORVEN.CUT"); }

  RunResult run(FaultEnv& env) {
    const std::size_t before = env.console_text().size();
    const std::size_t err_before = env.error_text().size();
    Console out(env.standard_output());
    Messages messages(env.standard_error());
    const Outcome outcome =
        rearrange(env, settings_, {stat_name(), work_name()}, swap_name(), out, messages);
    out.flush();
    return {outcome, env.console_text().substr(before), env.error_text().substr(err_before)};
  }
  RunResult run() { return run(env_); }

  // Many records across several read and write blocks, out of order, some
  // invalid, some in the future, some in a masked area.
  static std::string big_fixture(int n) {
    std::mt19937 random(3);
    StatFile file;
    for (int k = 0; k < n; ++k) {
      const auto day = static_cast<std::uint16_t>(1 + random() % 31);
      const auto month = static_cast<std::uint16_t>(1 + random() % 12);
      const auto year = static_cast<std::uint16_t>(1995 + random() % 4);
      file.add({.received = {day, month, year},
                .size = static_cast<std::uint32_t>(k),
                .areatag = k % 97 == 0 ? "junk" : "area"});
    }
    return file.bytes();
  }

  FaultEnv env_;
  TempDir dir_;
  ToolSettings settings_;
};

TEST_F(Rearrangement, EveryInjectedFaultLeavesTheOldOrTheNewFile) {
  settings_.removal_masks.masks[0] = "JUNK";
  settings_.removal_masks.mask_count = 1;
  // Whole records only; then with a damaged end that is cut and saved.
  for (const bool damaged : {false, true}) {
    settings_.cut_damaged_tail = damaged;
    const std::string tail = damaged ? std::string(30, 't') : std::string();
    // Three read blocks, three write blocks.
    const std::string old_bytes = big_fixture(30000) + tail;
    write_file(stat_name(), old_bytes);
    ASSERT_EQ(run().outcome.code, RESULT_OK);
    const std::string new_bytes = read_file(stat_name());
    ASSERT_NE(new_bytes, old_bytes);
    std::remove(cut_name().c_str());

    for (Op op : {Op::open, Op::lock, Op::access, Op::read, Op::write, Op::sync, Op::close,
                  Op::replace, Op::remove}) {
      for (int n = 1;; ++n) {
        write_file(stat_name(), old_bytes);
        std::remove(work_name().c_str());
        std::remove(cut_name().c_str());
        FaultEnv env;
        env.set_local_date({15, 8, 1997});
        env.fail_nth(op, n);
        const RunResult r = run(env);
        const std::string now = read_file(stat_name());
        const std::string label = "op " + std::to_string(static_cast<int>(op)) + " call " +
                                  std::to_string(n) + (damaged ? " damaged" : "");
        ASSERT_TRUE(now == old_bytes || now == new_bytes) << label;
        EXPECT_FALSE(file_exists(swap_name())) << label;
        if (r.outcome.kind == Outcome::Kind::result && r.outcome.code == RESULT_OK) {
          EXPECT_TRUE(now == new_bytes) << label;
          if (damaged) {
            EXPECT_EQ(read_file(cut_name()), tail) << label;
          }
        } else {
          EXPECT_TRUE(now == old_bytes) << label;
          EXPECT_FALSE(file_exists(cut_name())) << label;
          EXPECT_NE(r.err, "") << label;  // every failure is explained
          // The work file stays only when it holds the complete new contents.
          if (file_exists(work_name())) {
            EXPECT_TRUE(read_file(work_name()) == new_bytes) << label;
          }
        }
        if (!env.injected()) break;
      }
    }
  }
}

TEST_F(Rearrangement, SwapFileStoreWritesTheSameFile) {
  const std::string old_bytes = big_fixture(20000);
  write_file(stat_name(), old_bytes);
  ASSERT_EQ(run().outcome.code, RESULT_OK);
  const std::string in_memory = read_file(stat_name());

  write_file(stat_name(), old_bytes);
  FaultEnv small;
  small.set_local_date({15, 8, 1997});
  small.set_available_memory(2'000'000);  // the records do not fit beside the I/O blocks
  ASSERT_EQ(run(small).outcome.code, RESULT_OK);
  EXPECT_GT(small.calls(Op::paged_write), 1);  // the records went through the swap file
  EXPECT_TRUE(read_file(stat_name()) == in_memory);
  EXPECT_FALSE(file_exists(swap_name()));
}

TEST_F(Rearrangement, FailedSwapFileNeverReplacesTheFile) {
  const std::string old_bytes = big_fixture(20000);
  for (Op op : {Op::paged_write, Op::paged_read}) {
    write_file(stat_name(), old_bytes);
    FaultEnv small;
    small.set_local_date({15, 8, 1997});
    small.set_available_memory(2'000'000);
    small.fail_nth(op, op == Op::paged_write ? 5 : 3);
    const RunResult r = run(small);
    EXPECT_TRUE(small.injected());
    EXPECT_EQ(r.outcome.code, RESULT_FILE_ERROR);
    EXPECT_TRUE(read_file(stat_name()) == old_bytes);
    EXPECT_FALSE(file_exists(swap_name()));
    EXPECT_FALSE(file_exists(work_name()));
  }
}

TEST_F(Rearrangement, RecordsAppendedMeanwhileAreNeverLost) {
  // Another program appends a record while the work file is being written.
  class AppendingEnv : public FaultEnv {
   public:
    explicit AppendingEnv(std::string target) : target_(std::move(target)) {}
    Result<std::unique_ptr<NewFile>> create_new(const std::string& path, FileMode mode,
                                                NewFilePermissions permissions) override {
      write_file(target_, read_file(target_) + testing::record_bytes({}));
      return FaultEnv::create_new(path, mode, permissions);
    }

   private:
    std::string target_;
  };
  const std::string old_bytes = big_fixture(50);
  write_file(stat_name(), old_bytes);
  AppendingEnv env(stat_name());
  env.set_local_date({15, 8, 1997});
  const RunResult r = run(env);
  EXPECT_EQ(r.outcome.code, RESULT_FILE_ERROR);
  EXPECT_EQ(read_file(stat_name()), old_bytes + testing::record_bytes({}));
  EXPECT_FALSE(file_exists(work_name()));
  EXPECT_NE(r.err.find("changed from 4,100 to 4,182 bytes"), std::string::npos) << r.err;
}

TEST_F(Rearrangement, RecordsAppendedAtTheLastMomentAreCarriedOver) {
  // A writer that takes no lock appends to the old file right after the
  // last check, through a descriptor it opened before the rename: a whole
  // record, then the start of another.
  class LateWriterEnv : public FaultEnv {
   public:
    explicit LateWriterEnv(std::string target) : target_(std::move(target)) {}
    Result<Replacement> replace_held(const std::string& from, const std::string& to,
                                     ReadableFile& held, std::uint64_t length) override {
      std::ofstream writer(target_, std::ios::binary | std::ios::app);
      Result<Replacement> replaced = FaultEnv::replace_held(from, to, held, length);
      writer << testing::record_bytes({.size = 4242}) << std::string(10, 'p');
      return replaced;
    }

   private:
    std::string target_;
  };
  write_file(stat_name(), big_fixture(50));
  LateWriterEnv env(stat_name());
  env.set_local_date({15, 8, 1997});
  const RunResult r = run(env);
  ASSERT_EQ(r.outcome.code, RESULT_OK);
  const std::string now = read_file(stat_name());
  ASSERT_EQ(now.size(), 51u * 82);
  EXPECT_EQ(now.substr(50 * 82), testing::record_bytes({.size = 4242}));
  EXPECT_NE(r.err.find("1 record appended"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("10 bytes"), std::string::npos) << r.err;
}

TEST_F(Rearrangement, LockedFileIsLeftAlone) {
  const std::string old_bytes = big_fixture(50);
  write_file(stat_name(), old_bytes);
  auto holder = Env::system().open_read(stat_name(), Sharing::share_read_write);
  ASSERT_TRUE(holder);
  ASSERT_TRUE(holder.value()->lock());
  EXPECT_EQ(run().outcome.code, RESULT_FILE_ERROR);
  EXPECT_TRUE(read_file(stat_name()) == old_bytes);
  EXPECT_FALSE(file_exists(work_name()));
}

TEST_F(Rearrangement, WriteProtectedFileIsNotReplaced) {
  const std::string old_bytes = big_fixture(50);
  write_file(stat_name(), old_bytes);
  ASSERT_EQ(::chmod(stat_name().c_str(), 0444), 0);
  const RunResult r = run();
  EXPECT_EQ(r.outcome.kind, Outcome::Kind::system_error);
  EXPECT_EQ(r.outcome.code, EACCES);
  EXPECT_TRUE(read_file(stat_name()) == old_bytes);
  // The work file holds the complete rearrangement.
  ASSERT_EQ(::chmod(stat_name().c_str(), 0644), 0);
  const std::string work = read_file(work_name());
  ASSERT_EQ(run().outcome.code, RESULT_OK);
  EXPECT_TRUE(work == read_file(stat_name()));
}

TEST_F(Rearrangement, NewFileKeepsThePermissionBits) {
  write_file(stat_name(), big_fixture(50));
  ASSERT_EQ(::chmod(stat_name().c_str(), 0640), 0);
  ASSERT_EQ(run().outcome.code, RESULT_OK);
  struct stat st;
  ASSERT_EQ(::stat(stat_name().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(Rearrangement, EmptyFileStaysEmptyAndAFileWithoutAWholeRecordIsAnError) {
  write_file(stat_name(), "");
  RunResult r = run();
  EXPECT_EQ(r.outcome.code, RESULT_OK);
  EXPECT_EQ(read_file(stat_name()), "");
  EXPECT_FALSE(file_exists(work_name()));

  write_file(stat_name(), std::string(50, 'x'));
  r = run();
  EXPECT_EQ(r.outcome.code, RESULT_FILE_ERROR);
  EXPECT_EQ(read_file(stat_name()), std::string(50, 'x'));
  EXPECT_NE(r.err.find("the last 50 bytes of its 50 are not a whole record"), std::string::npos)
      << r.err;

  // Told to cut them: saved first, and the file is left with no record.
  settings_.cut_damaged_tail = true;
  r = run();
  EXPECT_EQ(r.outcome.code, RESULT_OK);
  EXPECT_EQ(read_file(stat_name()), "");
  EXPECT_EQ(read_file(cut_name()), std::string(50, 'x'));
}

TEST_F(Rearrangement, FailedStandardOutputEndsBeforeAnythingIsReplaced) {
  settings_.removal_masks.masks[0] = "JUNK";
  settings_.removal_masks.mask_count = 1;
  const std::string old_bytes = big_fixture(500);
  write_file(stat_name(), old_bytes);
  env_.fail_nth(Op::console, 1, ENOSPC);
  EXPECT_EQ(run().outcome.kind, Outcome::Kind::console_failure);
  EXPECT_TRUE(read_file(stat_name()) == old_bytes);
  EXPECT_FALSE(file_exists(work_name()));
}

TEST_F(Rearrangement, FailedDirectorySyncStillReportsTheReplacement) {
  write_file(stat_name(), big_fixture(50));
  env_.fail_nth(Op::sync, 2);  // 1: the work file, 2: the directory
  const RunResult r = run();
  EXPECT_TRUE(env_.injected());
  EXPECT_EQ(r.outcome.code, RESULT_OK);
  EXPECT_EQ(r.out, "");  // standard output keeps the result line alone
  EXPECT_NE(r.err.find("may not survive a power loss: " + Status::error(EIO).text()),
            std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace orven
