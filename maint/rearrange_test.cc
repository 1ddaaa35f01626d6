/*
 * Runs rearrange() on generated statistics files and compares the bytes left on disk, the outcome
 * and the messages with what each situation calls for. The Rearrangement fixture gives a test its
 * own directory, settings and FaultEnv, and its run() makes one call and returns what that call
 * printed. Trouble comes in through the Env: a FaultEnv fails a chosen call, and small subclasses
 * change ORVEN.STA from inside create_new() or replace_held(), at points of a run that a test
 * could not reach from outside. Expected contents mostly come from an undisturbed run over the
 * same input, so the tests compare ways of working with each other instead of spelling out the
 * sorted file.
 */
#include "maint/rearrange.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <random>

#include "tests/support/fault_env.h"
#include "tests/support/mem_env.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace orven {
namespace {

using testing::FaultEnv;
using testing::file_exists;
using testing::MemEnv;
using testing::Op;
using testing::read_file;
using testing::StatFile;
using testing::TempDir;
using testing::write_file;

// What one run left behind: its outcome and only the text it added to the two outputs, even when
// its Env has been used before.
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
  // A fixed today keeps the results the same on whatever day the tests run: dates later than
  // 15.8.1997 count as future ones.
  Rearrangement() { env_.set_local_date({15, 8, 1997}); }

  std::string stat_name() const { return dir_.file("ORVEN.STA"); }
  std::string work_name() const { return dir_.file("ORVEN.~TA"); }
  std::string swap_name() const { return dir_.file("TMP$$TMP.TMP"); }
  // run() does not pass this name to rearrange(); the tests look here for the damaged end that was
  // cut off.
  std::string cut_name() const { return dir_.file("ORVEN.CUT"); }

  // Uses settings_ as it stands, so a test sets its masks and switches first. An Env made by the
  // test needs its own local date, since the constructor dates only env_.
  RunResult run(FaultEnv& env) {
    // The Env gathers text over all its runs; these lengths mark where the text of this one
    // begins.
    const std::size_t before = env.console_text().size();
    const std::size_t err_before = env.error_text().size();
    Console out(env.standard_output());
    Messages messages(env.standard_error());
    const Outcome outcome =
        rearrange(env, settings_, {stat_name(), work_name()}, swap_name(), out, messages);
    // Console text must be flushed before it is read from the Env. The outcome is taken already,
    // so a failure in this flush does not show in it.
    out.flush();
    return {outcome, env.console_text().substr(before), env.error_text().substr(err_before)};
  }
  RunResult run() { return run(env_); }

  // Many records across several read and write blocks, out of order, some
  // invalid, some in the future, some in a masked area.
  static std::string big_fixture(int n) {
    // The fixed seed, and a generator whose sequence the C++ standard lays down, give the same
    // bytes for the same n. That lets a test call this once and rewrite the file from the copy.
    std::mt19937 random(3);
    StatFile file;
    for (int k = 0; k < n; ++k) {
      // Days go up to 31 in every month, so dates such as 31.2 turn up, and years run from 1995 to
      // 1998, past the fixture's today.
      const auto day = static_cast<std::uint16_t>(1 + random() % 31);
      const auto month = static_cast<std::uint16_t>(1 + random() % 12);
      const auto year = static_cast<std::uint16_t>(1995 + random() % 4);
      // The size numbers the records, so a record put in the wrong place or written twice changes
      // the bytes. Records 0, 97, 194 and so on are in the area "junk": one of 50 records, six of
      // 500.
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

// Fails the first call of an operation, then the second, and so on, each time from a fresh start.
// A fault may be survived, so no failure is demanded: the outcome reported has to agree with the
// file found.
TEST_F(Rearrangement, EveryInjectedFaultLeavesTheOldOrTheNewFile) {
  settings_.removal_masks.masks[0] = "JUNK";
  settings_.removal_masks.mask_count = 1;
  // Whole records only; then with a damaged end that is cut and saved.
  for (const bool damaged : {false, true}) {
    settings_.cut_damaged_tail = damaged;
    // 30 bytes are less than one record of 82, so the file ends inside a record and the run must
    // cut them to succeed.
    const std::string tail = damaged ? std::string(30, 't') : std::string();
    // Three read blocks, three write blocks.
    const std::string old_bytes = big_fixture(30000) + tail;
    write_file(stat_name(), old_bytes);
    // The undisturbed run supplies the new contents that the faulty runs are measured against.
    ASSERT_EQ(run().outcome.code, RESULT_OK);
    const std::string new_bytes = read_file(stat_name());
    // Were both the same, the checks below could not tell a replaced file from an untouched one.
    ASSERT_NE(new_bytes, old_bytes);
    std::remove(cut_name().c_str());

    for (Op op : {Op::open, Op::lock, Op::access, Op::read, Op::write, Op::sync, Op::close,
                  Op::replace, Op::remove}) {
      for (int n = 1;; ++n) {
        // The run before may have replaced the file, left a complete work file or saved a tail,
        // and each of these would blur what the next run did.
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
        // The kind counts as well as the code: in a system error the code is an errno value, not
        // one of the results.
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
        // No fault struck, so the operation has fewer than n calls and all of them have been
        // tried. This last run was an undisturbed one and has passed the same checks.
        if (!env.injected()) break;
      }
    }
  }
}

// The store is an inner matter: the file written must not depend on where the records were held.
// The run with env_ gives the contents to match.
TEST_F(Rearrangement, SwapFileStoreWritesTheSameFile) {
  const std::string old_bytes = big_fixture(20000);
  write_file(stat_name(), old_bytes);
  ASSERT_EQ(run().outcome.code, RESULT_OK);
  const std::string in_memory = read_file(stat_name());

  write_file(stat_name(), old_bytes);
  FaultEnv small;
  small.set_local_date({15, 8, 1997});
  // 20000 records of 82 bytes are 1,640,000 bytes, which alone would stay below this limit; it is
  // what is needed beside them that goes over it.
  small.set_available_memory(2'000'000);  // the records do not fit beside the I/O blocks
  ASSERT_EQ(run(small).outcome.code, RESULT_OK);
  // Without this the test would also pass if the limit were too generous and the records stayed in
  // memory.
  EXPECT_GT(small.calls(Op::paged_write), 1);  // the records went through the swap file
  EXPECT_TRUE(read_file(stat_name()) == in_memory);
  EXPECT_FALSE(file_exists(swap_name()));
}

// Views of ORVEN.STA that hand out copies in the caller's scratch space,
// as positioned reads do (Windows), instead of the mapped bytes.
class CopiedViewFile final : public ReadableFile {
 public:
  // Takes over the file; apart from view(), the calls go straight through to it.
  explicit CopiedViewFile(std::unique_ptr<ReadableFile> file) : file_(std::move(file)) {}
  Result<std::size_t> read(void* buffer, std::size_t n) override { return file_->read(buffer, n); }
  Result<std::uint64_t> length() override { return file_->length(); }
  Result<FileIdentity> identity() override { return file_->identity(); }
  Status lock() override { return file_->lock(); }
  void close() override { file_->close(); }
  // A view that cannot be had is reported with the inner file's own status; otherwise the inner
  // view is owned by the one that copies.
  Result<std::unique_ptr<FileView>> view(std::uint64_t length, ViewReads reads) override {
    Result<std::unique_ptr<FileView>> inner = file_->view(length, reads);
    if (!inner) return inner.status();
    return std::unique_ptr<FileView>(new Copies(std::move(inner.value())));
  }

 private:
  class Copies final : public FileView {
   public:
    explicit Copies(std::unique_ptr<FileView> view) : view_(std::move(view)) {}
    // The caller's scratch must hold n bytes, and the bytes returned last only until it is used
    // again. nullptr from the inner view is passed on as the failure it is.
    const std::uint8_t* bytes(std::uint64_t offset, std::size_t n, std::uint8_t* scratch) override {
      const std::uint8_t* in_place = view_->bytes(offset, n, scratch);
      if (in_place == nullptr) return nullptr;
      // The inner view may have used the scratch space itself; then the bytes are in place, and
      // memcpy must not be given overlapping ranges.
      if (in_place != scratch) std::memcpy(scratch, in_place, n);
      return scratch;
    }
    Status status() override { return view_->status(); }

   private:
    std::unique_ptr<FileView> view_;
  };

  std::unique_ptr<ReadableFile> file_;
};

// How the records reach the work file: read back through views of the
// mapped file, read back into buffers, or held in the swap file.
enum class ReadBack { mapped, copied, swap_file };

// The Env of a run whose records reach the work file by `way`; another
// program does `meanwhile` to ORVEN.STA once the keys are sorted, before
// the records are read back.
class ReadBackEnv : public FaultEnv {
 public:
  // Without `meanwhile` the file is left undisturbed, and only the way of reading differs.
  explicit ReadBackEnv(ReadBack way, std::function<void()> meanwhile = {})
      : way_(way), meanwhile_(std::move(meanwhile)) {
    set_local_date({15, 8, 1997});
    // The records do not fit beside the I/O blocks: they go to the swap file.
    if (way == ReadBack::swap_file) set_available_memory(2'000'000);
  }
  Result<std::unique_ptr<ReadableFile>> open_read(const std::string& path,
                                                  Sharing sharing) override {
    Result<std::unique_ptr<ReadableFile>> file = FaultEnv::open_read(path, sharing);
    // A failed open is returned as it is, since there is no file to wrap. The other two ways get
    // the file unwrapped.
    if (!file || way_ != ReadBack::copied) return file;
    return std::unique_ptr<ReadableFile>(new CopiedViewFile(std::move(file.value())));
  }
  Result<std::unique_ptr<NewFile>> create_new(const std::string& path, FileMode mode,
                                              NewFilePermissions permissions) override {
    // Creating a file is the hook for the other program, which therefore acts before the work file
    // exists. It runs again at each such call, and the test guards against an empty function
    // because calling one throws.
    if (meanwhile_) meanwhile_();
    return FaultEnv::create_new(path, mode, permissions);
  }

 private:
  ReadBack way_;
  std::function<void()> meanwhile_;
};

// Four settings, each run in three ways: the first way gives the reference, and the other two must
// match it in file, output and messages.
TEST_F(Rearrangement, EveryWayOfReadingTheRecordsBackWritesTheSameFile) {
  // A null mask means that no area is removed and the tags stay as they are.
  struct Case {
    const char* what;
    const char* mask;
    bool keep_dates;
    date_number earliest;
  };
  const Case cases[] = {
      {"dates repaired", nullptr, false, settings_.earliest_date},
      {"an area removed, the tags upper-cased", "JUNK", false, settings_.earliest_date},
      {"dates kept, an area removed", "JUNK", true, settings_.earliest_date},
      {"a later earliest date", nullptr, false, to_date_number(1, 6, 1996)},
  };
  // Out of order, over many read, view and write blocks.
  const std::string old_bytes = big_fixture(20000);
  for (const Case& c : cases) {
    // Starts again from the defaults; otherwise the mask "JUNK" of the third case would still be
    // set in the fourth, which has none.
    settings_ = ToolSettings{};
    if (c.mask != nullptr) {
      settings_.removal_masks.masks[0] = c.mask;
      settings_.removal_masks.mask_count = 1;
    }
    settings_.keep_dates = c.keep_dates;
    settings_.earliest_date = c.earliest;
    // Empty until the first way has run, so the reference is made anew for each case.
    std::optional<RunResult> first;
    std::string first_bytes;
    for (const ReadBack way : {ReadBack::mapped, ReadBack::copied, ReadBack::swap_file}) {
      write_file(stat_name(), old_bytes);
      ReadBackEnv env(way);
      const RunResult r = run(env);
      ASSERT_EQ(r.outcome.code, RESULT_OK) << c.what << ": " << r.err;
      // Checks both directions: the swap file is used when asked for, and the two ways in memory
      // do not slip into it, which would leave them untested.
      EXPECT_EQ(env.calls(Op::paged_write) > 1, way == ReadBack::swap_file) << c.what;
      const std::string now = read_file(stat_name());
      if (!first) {
        first = r;
        first_bytes = now;
        EXPECT_NE(now, old_bytes) << c.what;
        continue;
      }
      EXPECT_TRUE(now == first_bytes) << c.what << ", way " << static_cast<int>(way);
      // The lines printed for removed records have to agree too, in their text and in their order.
      EXPECT_EQ(r.out, first->out) << c.what;
      EXPECT_EQ(r.err, first->err) << c.what;
      EXPECT_FALSE(file_exists(swap_name()));
    }
  }
}

// The keys describe the file as it was first read. If its records differ when they are read back,
// the result would be a mixture, so the run must give up and leave the other program's file alone.
TEST_F(Rearrangement, FileChangedBeforeItsRecordsAreReadBackIsNeverReplaced) {
  const std::string old_bytes = big_fixture(30000);
  // 30000 records are 2,460,000 bytes, and half is 1,230,000, exactly 15000 records. The cut file
  // therefore ends on a whole record, and a check for a damaged end would find nothing.
  const std::size_t half = old_bytes.size() / 2;
  const auto cut_at = static_cast<off_t>(half);
  const auto whole = static_cast<off_t>(old_bytes.size());
  std::string rewritten = old_bytes;
  // Byte 30 of record 15000, counted from 0. The length stays the same, so only the contents can
  // give the change away.
  rewritten[half + 30] = 'x';  // a byte of a file name
  struct Case {
    const char* what;
    std::function<void()> change;
    std::string left;  // what the other program leaves
    const char* says;
  };
  const Case cases[] = {
      {"cut to half", [&] { ASSERT_EQ(::truncate(stat_name().c_str(), cut_at), 0); },
       old_bytes.substr(0, half),
       "was cut from 2,460,000 to 1,230,000 bytes while it was rearranged"},
      {"cut and grown back with zeros",
       [&] {
         // Cutting and growing ends at the old length again, with zeros in the second half, so
         // comparing sizes before and after would miss it.
         ASSERT_EQ(::truncate(stat_name().c_str(), cut_at), 0);
         ASSERT_EQ(::truncate(stat_name().c_str(), whole), 0);
       },
       old_bytes.substr(0, half) + std::string(old_bytes.size() - half, '\0'),
       "changed while it was rearranged"},
      {"a record written over", [&] { write_file(stat_name(), rewritten); }, rewritten,
       "changed while it was rearranged"},
  };
  for (const Case& c : cases) {
    // The swap file is not among the ways here: with it the records are held there and not read
    // back from ORVEN.STA.
    for (const ReadBack way : {ReadBack::mapped, ReadBack::copied}) {
      const std::string label =
          c.what + std::string(way == ReadBack::mapped ? ", mapped" : ", copied");
      write_file(stat_name(), old_bytes);
      ReadBackEnv env(way, c.change);
      const RunResult r = run(env);
      EXPECT_EQ(r.outcome.code, RESULT_FILE_ERROR) << label;
      // Compared with what the other program left, not with the old bytes: the tool must neither
      // replace the file nor put it back.
      EXPECT_TRUE(read_file(stat_name()) == c.left) << label;
      EXPECT_FALSE(file_exists(work_name())) << label;
      EXPECT_NE(r.err.find(c.says), std::string::npos) << label << ": " << r.err;
    }
  }
}

// In memory the bytes past a cut are not there at all: the view refuses them.
TEST(RearrangementInMemory, FileCutBeforeItsRecordsAreReadBackIsNeverReplaced) {
  // Halves the file inside the map while rearrange() has it open, just before the work file is
  // created.
  class CuttingEnv : public MemEnv {
   public:
    Result<std::unique_ptr<NewFile>> create_new(const std::string& path, FileMode mode,
                                                NewFilePermissions permissions) override {
      std::string& stat = files["ORVEN.STA"];
      stat.resize(stat.size() / 2);
      return MemEnv::create_new(path, mode, permissions);
    }
  };
  CuttingEnv env;
  StatFile file;
  for (std::uint16_t k = 0; k < 5000; ++k) {
    // Days run from 28 down to 1 and start over, so the records are out of date order and the keys
    // really have to be sorted.
    file.add({.received = {static_cast<std::uint16_t>(28 - k % 28), 8, 1997}, .size = k});
  }
  env.files["ORVEN.STA"] = file.bytes();
  Console out(env.standard_output());
  Messages messages(env.standard_error());
  const Outcome outcome =
      rearrange(env, ToolSettings{}, {"ORVEN.STA", "ORVEN.~TA"}, "TMP$$TMP.TMP", out, messages);
  EXPECT_EQ(outcome.code, RESULT_FILE_ERROR);
  // 5000 records of 82 bytes are 410,000 bytes; the half left is 205,000 bytes, or 2500 whole
  // records.
  EXPECT_EQ(env.files["ORVEN.STA"], file.bytes().substr(0, 5000 * 82 / 2));
  // count() only looks, whereas indexing the map would create the missing entry.
  EXPECT_EQ(env.files.count("ORVEN.~TA"), 0u);
  EXPECT_NE(env.err.text().find("was cut from 410,000 to 205,000 bytes"), std::string::npos)
      << env.err.text();
}

// The original must survive a store that fails while records go into it as well as one that fails
// while they come out.
TEST_F(Rearrangement, FailedSwapFileNeverReplacesTheFile) {
  const std::string old_bytes = big_fixture(20000);
  for (Op op : {Op::paged_write, Op::paged_read}) {
    write_file(stat_name(), old_bytes);
    FaultEnv small;
    small.set_local_date({15, 8, 1997});
    small.set_available_memory(2'000'000);
    // A later call than the first is failed, so that the store is already at work when the fault
    // comes.
    small.fail_nth(op, op == Op::paged_write ? 5 : 3);
    const RunResult r = run(small);
    // Shows that the run got as far as the failing call; an error from elsewhere would prove
    // nothing about the store.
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
      // The file has been sized by now, so the extra record lies beyond what was read: 4,100 bytes
      // become 4,182.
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
  // The old records keep their old order and the new one stays at the end, as the other program
  // wrote it.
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
      // Opened before the replacement, the stream stays with the old file after the name has
      // passed to the new one.
      std::ofstream writer(target_, std::ios::binary | std::ios::app);
      Result<Replacement> replaced = FaultEnv::replace_held(from, to, held, length);
      // These 92 bytes may wait in the stream's buffer, but its destructor writes them out as this
      // function returns, before the caller can look at the old file again.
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
  // 50 records and the one appended are 4,182 bytes. The 10 bytes of the unfinished record are not
  // carried over and are only reported.
  ASSERT_EQ(now.size(), 51u * 82);
  EXPECT_EQ(now.substr(50 * 82), testing::record_bytes({.size = 4242}));
  EXPECT_NE(r.err.find("1 record appended"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("10 bytes"), std::string::npos) << r.err;
}

TEST_F(Rearrangement, LockedFileIsLeftAlone) {
  const std::string old_bytes = big_fixture(50);
  write_file(stat_name(), old_bytes);
  // The lock is taken through a second open of the file, and `holder` has to live until the run is
  // over, or the lock would go with it.
  auto holder = Env::system().open_read(stat_name(), Sharing::share_read_write);
  ASSERT_TRUE(holder);
  ASSERT_TRUE(holder.value()->lock());
  EXPECT_EQ(run().outcome.code, RESULT_FILE_ERROR);
  EXPECT_TRUE(read_file(stat_name()) == old_bytes);
  EXPECT_FALSE(file_exists(work_name()));
}

// Renaming over a file needs write permission for the directory only, so the system alone would
// let a read-only file be replaced. The run has to refuse by itself.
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
  // Read before the second run, which uses the same work name.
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
  // The mask drops the file type bits. 0640 is not what a new file gets under the common umask
  // 022, so the bits must have been carried over.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(Rearrangement, EmptyFileStaysEmptyAndAFileWithoutAWholeRecordIsAnError) {
  write_file(stat_name(), "");
  RunResult r = run();
  EXPECT_EQ(r.outcome.code, RESULT_OK);
  EXPECT_EQ(read_file(stat_name()), "");
  EXPECT_FALSE(file_exists(work_name()));

  // 50 bytes are less than one record, so the damaged end is the whole file.
  write_file(stat_name(), std::string(50, 'x'));
  r = run();
  EXPECT_EQ(r.outcome.code, RESULT_FILE_ERROR);
  EXPECT_EQ(read_file(stat_name()), std::string(50, 'x'));
  EXPECT_NE(r.err.find("the last 50 bytes of its 50 are not a whole record"), std::string::npos)
      << r.err;

  // Told to cut them: saved first, and the file is left with no record.
  settings_.cut_damaged_tail = true;
  // The failed run left the 50 bytes where they were, so the file need not be written again.
  r = run();
  EXPECT_EQ(r.outcome.code, RESULT_OK);
  EXPECT_EQ(read_file(stat_name()), "");
  EXPECT_EQ(read_file(cut_name()), std::string(50, 'x'));
}

TEST_F(Rearrangement, FailedStandardOutputEndsBeforeAnythingIsReplaced) {
  settings_.removal_masks.masks[0] = "JUNK";
  // The mask is needed for output: it matches six of the 500 records, and without a removal
  // nothing would be printed that could fail.
  settings_.removal_masks.mask_count = 1;
  const std::string old_bytes = big_fixture(500);
  write_file(stat_name(), old_bytes);
  env_.fail_nth(Op::console, 1, ENOSPC);
  // The outcome is fixed before run() flushes, so rearrange() must have met the failure itself,
  // while the old file was still in place.
  EXPECT_EQ(run().outcome.kind, Outcome::Kind::console_failure);
  EXPECT_TRUE(read_file(stat_name()) == old_bytes);
  EXPECT_FALSE(file_exists(work_name()));
}

// The directory is synced after the new file has taken its name, so there is nothing left to undo:
// the run counts as done and the doubt goes into the messages.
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
