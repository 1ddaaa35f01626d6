// Another program appending to ORVEN.STA while it is rearranged, as the
// file-echo processor does: a careful one waits for the lock and makes sure
// the name still names the file it holds, an older one takes no lock. The
// rename is held back from outside (strace) so that the append lands in the
// narrowest window; no appended record may be lost, whenever it comes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "tests/maint/held_tool.h"
#include "tests/maint/tool_run.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace orven::testing {
namespace {

// Records told apart by their size field; appended ones from here on.
constexpr std::uint32_t APPENDED_ID = 1'000'000;

std::string record(std::uint32_t id, rec_date date = {15, 8, 1997}) {
  return record_bytes({.received = date, .size = id});
}

std::uint32_t id_of(const std::string& bytes) {
  return load_u32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + stat_rec_offset::size);
}

// Records out of date order, so that -R has something to do.
std::string shuffled_records(int n) {
  std::mt19937 random(11);
  StatFile file;
  for (int k = 0; k < n; ++k) {
    file.add({.received = {static_cast<std::uint16_t>(1 + random() % 28),
                           static_cast<std::uint16_t>(1 + random() % 12),
                           static_cast<std::uint16_t>(1990 + random() % 8)},
              .size = static_cast<std::uint32_t>(k)});
  }
  return file.bytes();
}

bool write_record(int fd, const std::string& bytes) {
  return ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

// Appends as a careful processor does: wait for the lock, then make sure the
// name still names the file held (a rearrangement may have put a new file
// in its place meanwhile) and start over if not. The number of opens it
// took; 0 when a call failed.
int append_after_lock(const std::string& path, const std::string& bytes) {
  for (int opens = 1;; ++opens) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return 0;
    int locked;
    do {
      locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    struct stat held {};
    struct stat named {};
    if (locked != 0 || ::fstat(fd, &held) != 0 || ::stat(path.c_str(), &named) != 0) {
      ::close(fd);
      return 0;
    }
    if (held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
      ::close(fd);
      continue;
    }
    const bool written = write_record(fd, bytes);
    return ::close(fd) == 0 && written ? opens : 0;
  }
}

// Appends as a processor that takes no lock: one write of the whole record.
bool append_without_lock(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = write_record(fd, bytes);
  return ::close(fd) == 0 && written;
}

// The second program: a forked child running body, whose result is its exit
// status; the number it passes to report() reaches the test through a pipe.
class Writer {
 public:
  using Report = std::function<void(std::uint64_t)>;
  explicit Writer(const std::function<int(const Report&)>& body) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe: " << std::strerror(errno);
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      const Report report = [fd = fds[1]](std::uint64_t n) {
        static_cast<void>(::write(fd, &n, sizeof n));
      };
      ::_exit(body(report));
    }
    ::close(fds[1]);
    report_ = fds[0];
    if (pid_ < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
  }
  ~Writer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      static_cast<void>(wait());
    }
    if (report_ >= 0) ::close(report_);
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  pid_t pid() const { return pid_; }

  // Its exit status, or 128 + the signal that ended it.
  int wait() {
    int wstatus = 0;
    pid_t waited;
    do {
      waited = ::waitpid(pid_, &wstatus, 0);
    } while (waited < 0 && errno == EINTR);
    pid_ = -1;
    if (waited < 0) return -1;
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  }
  // What it reported; nullopt when it reported nothing.
  std::optional<std::uint64_t> reported() const {
    std::uint64_t n = 0;
    if (::read(report_, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) return std::nullopt;
    return n;
  }

 private:
  pid_t pid_ = -1;
  int report_ = -1;
};

class AppendDuringRename : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!runs_natively()) GTEST_SKIP() << "strace and flock of native programs";
    if (::access(STRACE, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
    // The tool runs on the real clock under strace; so does this reference run.
    TempDir reference;
    write_file(reference.file("ORVEN.STA"), old_);
    ASSERT_EQ(run_tool(reference.path(), {"-R"}).status, 0);
    rearranged_ = read_file(reference.file("ORVEN.STA"));
    ASSERT_NE(rearranged_, old_);
  }

  const std::string old_ = shuffled_records(1000);
  std::string rearranged_;
};

TEST_F(AppendDuringRename, WriterThatWaitsForTheLockAppendsToTheNewFile) {
  // The writer opens the old file while the rename is held back and waits
  // for its lock; once it has it, the name is the new file's, so it has to
  // start over there. Every round must come out the same.
  int started_on_old_file = 0;
  for (std::uint32_t round = 0; round < 3; ++round) {
    TempDir dir;
    write_file(dir.file("ORVEN.STA"), old_);
    HeldTool tool(dir.path(), renames(), "500ms");
    ASSERT_TRUE(tool.wait_until_held()) << tool.finish().err;
    const std::string appended = record(APPENDED_ID + round, {16, 8, 1997});
    Writer writer([&](const Writer::Report& report) {
      const int opens = append_after_lock(dir.file("ORVEN.STA"), appended);
      report(static_cast<std::uint64_t>(opens));
      return opens > 0 ? 0 : 1;
    });
    const RunResult r = tool.finish();
    EXPECT_EQ(writer.wait(), 0) << "round " << round;
    EXPECT_EQ(r.status, 0) << "round " << round << ": " << r.err;
    EXPECT_EQ(out_of(r), "OK\n") << "round " << round;
    EXPECT_EQ(read_file(dir.file("ORVEN.STA")), rearranged_ + appended) << "round " << round;
    // Its record went straight to the new file, not through the old one.
    EXPECT_EQ(r.err.find("carried over"), std::string::npos) << "round " << round << ": " << r.err;
    EXPECT_FALSE(file_exists(dir.file("ORVEN.~TA"))) << "round " << round;
    if (writer.reported().value_or(0) > 1) ++started_on_old_file;
  }
  RecordProperty("rounds_writer_started_on_old_file", started_on_old_file);
}

TEST_F(AppendDuringRename, RecordOfAWriterWithoutLockIsCarriedOver) {
  // The record must be in the old file before the rename goes on; should
  // the writer be slower than the hold, the round proves nothing and runs
  // again with a longer one.
  const std::string appended = record(APPENDED_ID, {16, 8, 1997});
  for (const char* delay : {"500ms", "2s", "8s"}) {
    TempDir dir;
    write_file(dir.file("ORVEN.STA"), old_);
    HeldTool tool(dir.path(), renames(), delay);
    ASSERT_TRUE(tool.wait_until_held()) << tool.finish().err;
    Writer writer([&](const Writer::Report&) {
      return append_without_lock(dir.file("ORVEN.STA"), appended) ? 0 : 1;
    });
    ASSERT_EQ(writer.wait(), 0);
    const bool appended_while_held = tool.held();
    const RunResult r = tool.finish();
    if (!appended_while_held) continue;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(out_of(r), "OK\n");
    EXPECT_EQ(read_file(dir.file("ORVEN.STA")), rearranged_ + appended);
    EXPECT_NE(r.err.find("1 record appended by another program"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("carried over"), std::string::npos) << r.err;
    EXPECT_FALSE(file_exists(dir.file("ORVEN.~TA")));
    return;
  }
  GTEST_SKIP() << "the writer never finished while the rename was held back";
}

std::vector<std::string> sorted_records(const std::string& bytes) {
  std::vector<std::string> records;
  for (std::size_t at = 0; at + STAT_REC_SIZE <= bytes.size(); at += STAT_REC_SIZE) {
    records.push_back(bytes.substr(at, STAT_REC_SIZE));
  }
  std::sort(records.begin(), records.end());
  return records;
}

// Ids of the records in `a` and not in `b` (both sorted), the first few.
std::string ids_missing_from(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<std::string> missing;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(missing));
  std::string text = std::to_string(missing.size()) + ":";
  for (std::size_t k = 0; k < missing.size() && k < 10; ++k) {
    text += " " + std::to_string(id_of(missing[k]));
  }
  return text;
}

TEST(AppendSoak, CarefulWriterLosesNoRecordToBackToBackRearrangements) {
  if (!runs_natively()) GTEST_SKIP() << "flock of a native program";
  // One date for every record (today's): -R changes no record, only where
  // it stands, so the file can be compared as a set of records.
  StatFile start;
  for (std::uint32_t id = 0; id < 500; ++id) start.add({.received = {15, 8, 1997}, .size = id});
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), start.bytes());

  int stop[2];
  ASSERT_EQ(::pipe2(stop, O_CLOEXEC), 0);
  Writer writer([&](const Writer::Report& report) {
    ::close(stop[1]);
    std::uint64_t written = 0;
    for (;;) {
      pollfd ended{.fd = stop[0], .events = POLLIN, .revents = 0};
      if (::poll(&ended, 1, 0) != 0) break;  // the test closed its end
      if (append_after_lock(dir.file("ORVEN.STA"),
                            record(APPENDED_ID + static_cast<std::uint32_t>(written))) == 0) {
        report(written);
        return 1;
      }
      ++written;
      const timespec pause{0, written % 2 == 0 ? 100'000 : 200'000};
      ::nanosleep(&pause, nullptr);
    }
    report(written);
    return 0;
  });
  ::close(stop[0]);

  int runs = 0;
  int successes = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < until) {
    const RunResult r = run_tool(dir.path(), {"-R"}, on_day(AUGUST_15_1997));
    ++runs;
    if (r.status == 0) {
      ++successes;
      continue;
    }
    // The writer held the lock when the run began.
    EXPECT_EQ(r.status, 2) << "run " << runs << ": " << r.err;
    EXPECT_TRUE(r.err.find("cannot lock") != std::string::npos ||
                r.err.find("changed") != std::string::npos)
        << "run " << runs << ": " << r.err;
  }
  ::close(stop[1]);
  EXPECT_EQ(writer.wait(), 0);
  const std::uint64_t appended = writer.reported().value_or(0);
  RecordProperty("runs", runs);
  RecordProperty("successes", successes);
  RecordProperty("appended", std::to_string(appended));

  std::string expected_bytes = start.bytes();
  for (std::uint64_t k = 0; k < appended; ++k) {
    expected_bytes += record(APPENDED_ID + static_cast<std::uint32_t>(k));
  }
  const std::string now = read_file(dir.file("ORVEN.STA"));
  EXPECT_EQ(now.size() % STAT_REC_SIZE, 0u);
  const std::vector<std::string> expected = sorted_records(expected_bytes);
  const std::vector<std::string> found = sorted_records(now);
  EXPECT_TRUE(found == expected) << "lost " << ids_missing_from(expected, found) << "; extra "
                                 << ids_missing_from(found, expected);
  EXPECT_GT(successes * 2, runs);
  EXPECT_FALSE(file_exists(dir.file("ORVEN.~TA")));
}

}  // namespace
}  // namespace orven::testing

namespace orven::testing {
namespace {

// Runs `orvenmnt -R` in dir again and again until `until`, its output
// discarded; exits 0 when every run succeeded or met another run's lock
// (exit 2), 1 at the first other ending. Reports how many succeeded.
int rearrange_until(const std::string& dir, std::chrono::steady_clock::time_point until,
                    const Writer::Report& report) {
  const std::string tool = program_from_env("ORVEN_TEST_TOOL");
  std::uint64_t successes = 0;
  while (std::chrono::steady_clock::now() < until) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      if (null < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execl(tool.c_str(), tool.c_str(), "-R", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    const int status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    if (status == 0) ++successes;
    if (status != 0 && status != 2) {
      report(successes);
      return 1;
    }
  }
  report(successes);
  return 0;
}

// Six loops of -R at once beside a careful writer, bounded in time. The
// interleaving that once lost records is rare by chance (a few in a minute
// and a half); the test below forces it. This one guards everything else.
TEST(AppendSoak, CarefulWriterLosesNoRecordToRearrangementsThatOverlap) {
  if (!runs_natively()) GTEST_SKIP() << "flock of native programs";
  StatFile start;
  for (std::uint32_t id = 0; id < 20'000; ++id) start.add({.received = {15, 8, 1997}, .size = id});
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), start.bytes());

  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  Writer writer([&](const Writer::Report& report) {
    std::uint64_t written = 0;
    while (std::chrono::steady_clock::now() < until) {
      if (append_after_lock(dir.file("ORVEN.STA"),
                            record(APPENDED_ID + static_cast<std::uint32_t>(written))) == 0) {
        report(written);
        return 1;
      }
      ++written;
      const timespec pause{0, 200'000};
      ::nanosleep(&pause, nullptr);
    }
    report(written);
    return 0;
  });
  std::vector<std::unique_ptr<Writer>> loops;
  for (int k = 0; k < 6; ++k) {
    loops.push_back(std::make_unique<Writer>(
        [&](const Writer::Report& report) { return rearrange_until(dir.path(), until, report); }));
  }
  std::uint64_t successes = 0;
  for (const std::unique_ptr<Writer>& loop : loops) {
    EXPECT_EQ(loop->wait(), 0) << "a run ended other than OK or locked out";
    successes += loop->reported().value_or(0);
  }
  EXPECT_EQ(writer.wait(), 0);
  const std::uint64_t appended = writer.reported().value_or(0);
  RecordProperty("successes", std::to_string(successes));
  RecordProperty("appended", std::to_string(appended));

  std::string expected_bytes = start.bytes();
  for (std::uint64_t k = 0; k < appended; ++k) {
    expected_bytes += record(APPENDED_ID + static_cast<std::uint32_t>(k));
  }
  const std::vector<std::string> expected = sorted_records(expected_bytes);
  const std::vector<std::string> found = sorted_records(read_file(dir.file("ORVEN.STA")));
  EXPECT_TRUE(found == expected) << "lost " << ids_missing_from(expected, found) << "; extra "
                                 << ids_missing_from(found, expected);
  EXPECT_GT(successes, 0u);
  EXPECT_FALSE(file_exists(dir.file("ORVEN.~TA")));
}

// Three runs that overlap as an unlucky night makes them: B opens the file
// and is held before its lock while A replaces the file; C then locks the
// new file and is held while its work file is complete. B, let go, must
// find that the name names another file, and leave C's work file alone.
TEST(OverlappingRearrangements, ALateLockNeverTakesAnotherRunsFile) {
  if (!runs_natively()) GTEST_SKIP() << "strace and flock of native programs";
  if (::access(STRACE, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  TempDir dir;
  const std::string before = shuffled_records(2'000);
  write_file(dir.file("ORVEN.STA"), before);
  HeldTool b(dir.path(), {"flock", {SYS_flock}}, "3s", 1);
  ASSERT_TRUE(b.wait_until_held());
  const RunResult a = run_tool(dir.path(), {"-R"});
  ASSERT_EQ(a.status, 0) << a.err;
  // One more record, appended as a careful writer does, so that C's file
  // differs from what B opened.
  ASSERT_GT(append_after_lock(dir.file("ORVEN.STA"), record(APPENDED_ID)), 0);
  HeldTool c(dir.path(), fsyncs(), "6s", 1);
  ASSERT_TRUE(c.wait_until_held());
  ASSERT_TRUE(file_exists(dir.file("ORVEN.~TA")));

  const RunResult late = b.finish();
  EXPECT_EQ(late.status, 2) << late.err;
  EXPECT_NE(late.err.find("another program is using it"), std::string::npos) << late.err;
  EXPECT_TRUE(file_exists(dir.file("ORVEN.~TA"))) << "B removed C's work file";
  const RunResult last = c.finish();
  EXPECT_EQ(last.status, 0) << last.err;
  EXPECT_NE(last.err.find("2,001 records kept"), std::string::npos) << last.err;
  EXPECT_EQ(read_file(dir.file("ORVEN.STA")).size(), 2'001 * STAT_REC_SIZE);
  EXPECT_FALSE(file_exists(dir.file("ORVEN.~TA")));
}

}  // namespace
}  // namespace orven::testing
