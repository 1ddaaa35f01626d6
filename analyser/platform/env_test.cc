// Conformance of Env::system() to env.h: the same cases run natively and,
// for the Windows build, under Wine. Only the standard library stands beside
// Env here, to check what Env did independently of it.
#include "analyser/platform/env.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

namespace orven {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// A constant instead of #ifdef in the cases, so both branches of every "if (kWindows)" are
// compiled on each system.
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// Env takes UTF-8 paths; std::filesystem converts them from char8_t.
fs::path fs_path(const std::string& utf8) {
  // Built from char8_t because a plain std::string would be read in the native narrow encoding,
  // which on Windows need not be UTF-8.
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}
// The way back from fs_path(): u8string() yields char8_t, so its bytes are copied one by one into
// a std::string.
std::string utf8_of(const fs::path& path) {
  const std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

// Reads the file past Env, in binary, so that line ends show as they are stored. A file that
// cannot be opened yields an empty string, not an error.
std::string contents(const std::string& path) {
  std::ifstream in(fs_path(path), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives each test a new directory of its own, so the cases can reuse fixed names such as
// ORVEN.STA. Files are made through the Env under test and checked through std::filesystem and
// streams.
class EnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    for (int attempt = 0; attempt < 100 && dir_.empty(); ++attempt) {
      const fs::path candidate =
          fs::temp_directory_path() / ("orven-env-test-" + std::to_string(random()));
      // create_directory() returns false for a directory that is already there, so one left by
      // another run is not taken over: the loop draws a new number. Other errors throw.
      if (fs::create_directory(candidate)) dir_ = utf8_of(candidate);
    }
    // A fatal failure in SetUp() makes gtest skip the test body, so no test runs with an empty
    // dir_.
    ASSERT_FALSE(dir_.empty()) << "no temporary directory";
  }

  void TearDown() override {
    // Errors go to ec and are not looked at after the walk: a directory that cannot be cleared
    // does not fail the test.
    std::error_code ec;
    // Read-only files cannot be deleted on Windows: make them writable first.
    for (auto it = fs::recursive_directory_iterator(fs_path(dir_), ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ec);
    }
    fs::remove_all(fs_path(dir_), ec);
  }

  std::string path(const std::string& name) const { return dir_ + path_separator() + name; }

  // The assertions end only put() itself. After a failed one the test is marked failed, but the
  // calling test runs on, so later checks may fail as a consequence.
  void put(const std::string& path, const std::string& bytes, FileMode mode = FileMode::binary) {
    Result<std::unique_ptr<WritableFile>> file = env_.create_write(path, mode);
    ASSERT_TRUE(file) << path << ": " << file.status().text();
    ASSERT_TRUE((*file)->write(bytes.data(), bytes.size()));
    ASSERT_TRUE((*file)->close());
  }

  Env& env_ = Env::system();
  std::string dir_;
};

TEST_F(EnvTest, BinaryFilesKeepEveryByte) {
  std::string bytes;
  // Each byte value once, then the sequences that a text mode would change: line ends, and 0x1a,
  // which Windows C runtimes take as the end of a text file. The space after \x1a also ends the
  // escape, as "e" is a hex digit. In all 256 + 8 = 264 bytes.
  for (int k = 0; k < 256; ++k) bytes += static_cast<char>(k);
  bytes += "\n\r\n\x1a end";
  const std::string name = path("data.bin");
  put(name, bytes);
  EXPECT_EQ(contents(name), bytes);

  Result<std::unique_ptr<ReadableFile>> in = env_.open_read(name, Sharing::share_read_write);
  ASSERT_TRUE(in) << in.status().text();
  Result<std::uint64_t> length = (*in)->length();
  ASSERT_TRUE(length);
  EXPECT_EQ(*length, bytes.size());
  // A read is short only at the end of the file, and 0 there.
  std::string got(100, '\0');
  Result<std::size_t> n = (*in)->read(got.data(), got.size());
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 100u);
  got.resize(1000);
  // Asks for 900 bytes where 264 - 100 = 164 are left, so this read has to come up short, and it
  // must go on where the first one stopped.
  n = (*in)->read(got.data() + 100, got.size() - 100);
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, bytes.size() - 100);
  // Drops the unused tail of the buffer, which would make the comparison fail.
  got.resize(100 + *n);
  EXPECT_EQ(got, bytes);
  n = (*in)->read(got.data(), got.size());
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 0u);
}

TEST_F(EnvTest, TextFilesGetThePlatformsLineEnds) {
  const std::string name = path("report.txt");
  put(name, "one\ntwo\n\nend", FileMode::text);
  EXPECT_EQ(contents(name), kWindows ? "one\r\ntwo\r\n\r\nend" : "one\ntwo\n\nend");

  // More line ends than one block of the translation holds, in one write.
  std::string many;
  // 10,000 lines of 3 bytes are 30,000 bytes; a carriage return added to each makes 40,000 on
  // Windows. A line end lost or doubled at a block boundary changes the size.
  for (int k = 0; k < 10000; ++k) many += "ab\n";
  put(name, many, FileMode::text);
  const std::string written = contents(name);
  ASSERT_EQ(written.size(), kWindows ? 40000u : 30000u);
  if (kWindows) {
    // The last four of the 40,000 bytes: the final line end is translated too.
    EXPECT_EQ(written.substr(39996), "ab\r\n");
  }
}

TEST_F(EnvTest, CreateWriteCutsAnExistingFile) {
  const std::string name = path("ORVEN.~TA");
  put(name, std::string(1000, 'x'));
  // Written over the first file without cutting it, these 5 bytes would be followed by 995 old
  // ones.
  put(name, "short");
  EXPECT_EQ(contents(name), "short");
}

TEST_F(EnvTest, NamesAreUtf8) {
  const std::string name = path("caf\xc3\xa9-\xc3\xbc.txt");  // café-ü.txt
  put(name, "x");
  // Checked through std::filesystem as well: if Env took the bytes for another encoding, it would
  // still find its own file under the wrong name, and only this outside look would tell.
  EXPECT_TRUE(fs::exists(fs_path(name)));
  EXPECT_TRUE(env_.exists(name));
  EXPECT_EQ(contents(name), "x");
}

TEST_F(EnvTest, IdentityFollowsTheFileNotItsName) {
  const std::string a = path("a");
  const std::string b = path("b");
  const std::string other = path("other");
  put(a, "same");
  // The same contents as a, so that an identity derived from size or contents would fail the
  // comparison with other below.
  put(other, "same");
  fs::create_hard_link(fs_path(a), fs_path(b));
  // A second spelling of a's path: identities have to match where comparing the path texts would
  // not.
  const std::string dotted = dir_ + path_separator() + "." + path_separator() + "a";

  Result<FileInfo> info_a = env_.stat(a);
  ASSERT_TRUE(info_a) << info_a.status().text();
  for (const std::string& same : {b, dotted}) {
    Result<FileInfo> info = env_.stat(same);
    ASSERT_TRUE(info) << same;
    EXPECT_EQ(info->identity, info_a->identity) << same;
  }
  Result<FileInfo> info_other = env_.stat(other);
  ASSERT_TRUE(info_other);
  EXPECT_FALSE(info_other->identity == info_a->identity);

  // The identity of an open file must equal the one stat() gives by name, even when the file is
  // opened through its other link.
  Result<std::unique_ptr<ReadableFile>> in = env_.open_read(b, Sharing::compatibility);
  ASSERT_TRUE(in);
  Result<FileIdentity> read_identity = (*in)->identity();
  ASSERT_TRUE(read_identity);
  EXPECT_EQ(*read_identity, info_a->identity);

  // Opening other for writing cuts it but must keep its identity: the file is emptied in place,
  // not deleted and made anew.
  Result<std::unique_ptr<WritableFile>> out = env_.create_write(other, FileMode::binary);
  ASSERT_TRUE(out);
  Result<FileIdentity> write_identity = (*out)->identity();
  ASSERT_TRUE(write_identity);
  EXPECT_EQ(*write_identity, info_other->identity);
}

TEST_F(EnvTest, ReplaceTakesThePlaceOfAnExistingFile) {
  const std::string from = path("ORVEN.~TA");
  const std::string to = path("ORVEN.STA");
  put(to, "old contents");
  put(from, "new");
  Result<FileInfo> before = env_.stat(from);
  ASSERT_TRUE(before);

  Status replaced = env_.replace(from, to);
  ASSERT_TRUE(replaced) << replaced.text();
  EXPECT_EQ(contents(to), "new");
  EXPECT_FALSE(env_.exists(from));
  Result<FileInfo> after = env_.stat(to);
  ASSERT_TRUE(after);
  // The target now has the identity of the source: the file itself was moved, where a copy of its
  // contents would have kept or made another identity.
  EXPECT_EQ(after->identity, before->identity);

  // A replace that fails for want of a source must leave the target as it was, not remove it
  // first.
  EXPECT_EQ(env_.replace(path("missing"), to).number(), ENOENT);
  EXPECT_EQ(contents(to), "new");
}

// POSIX replaces a file that a reader holds open (the reader keeps the old
// one); Windows refuses while any handle is open, and then nothing changes.
TEST_F(EnvTest, ReplaceOfAnOpenFile) {
  const std::string from = path("ORVEN.~TA");
  const std::string to = path("ORVEN.STA");
  put(to, "old contents");
  put(from, "new");
  Result<std::unique_ptr<ReadableFile>> reader = env_.open_read(to, Sharing::deny_none);
  ASSERT_TRUE(reader);
  // The reader holds the lock as well, so the POSIX branch shows that a lock does not stop the
  // replacement either.
  ASSERT_TRUE((*reader)->lock());

  const Status replaced = env_.replace(from, to);
  if (kWindows) {
    ASSERT_EQ(replaced.number(), EACCES);
    EXPECT_EQ(contents(to), "old contents");
    EXPECT_EQ(contents(from), "new");
  } else {
    ASSERT_TRUE(replaced) << replaced.text();
    EXPECT_EQ(contents(to), "new");
  }
  // The buffer is longer than the 12 bytes of the old contents, so n tells where they end. On both
  // systems the open reader still sees the old file: on POSIX it has lost its name, on Windows it
  // was never replaced.
  std::string old(20, '\0');
  Result<std::size_t> n = (*reader)->read(old.data(), old.size());
  ASSERT_TRUE(n);
  EXPECT_EQ(old.substr(0, *n), "old contents");

  // Resets the unique_ptr inside the Result, which closes the file. The same replace then succeeds
  // on Windows, so it was the open handle that stopped it.
  reader->reset();
  if (kWindows) {
    ASSERT_TRUE(env_.replace(from, to));
    EXPECT_EQ(contents(to), "new");
  }
}

TEST_F(EnvTest, RemoveDeletesAFile) {
  const std::string name = path("TMP$$TMP.TMP");
  put(name, "x");
  ASSERT_TRUE(env_.remove(name));
  EXPECT_FALSE(env_.exists(name));
  // Removing a file that is gone is reported as ENOENT, not passed over as success.
  EXPECT_EQ(env_.remove(name).number(), ENOENT);
}

TEST_F(EnvTest, StatTellsDirectoriesFilesAndReadOnlyFiles) {
  const std::string file = path("ORVEN.STA");
  put(file, "12345");
  Result<FileInfo> info = env_.stat(file);
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->is_regular);
  EXPECT_FALSE(info->is_directory);
  EXPECT_FALSE(info->read_only);
  EXPECT_EQ(info->size, 5u);

  info = env_.stat(dir_);
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->is_directory);
  EXPECT_FALSE(info->is_regular);

  // No write permission for anyone: the read-only attribute on Windows.
  fs::permissions(fs_path(file),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  info = env_.stat(file);
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->read_only);

  EXPECT_EQ(env_.stat(path("missing")).status().number(), ENOENT);
}

TEST_F(EnvTest, ExistsAndCanEnterDirectory) {
  const std::string file = path("ORVEN.STA");
  put(file, "x");
  // exists() is true for directories too, while can_enter_directory() refuses a plain file. A
  // trailing separator makes no difference, and a path below a missing directory is a plain false.
  const struct {
    std::string path;
    bool exists;
    bool enter;
  } cases[] = {
      {file, true, false},
      {dir_, true, true},
      {dir_ + path_separator(), true, true},
      {path("missing"), false, false},
      {path("missing") + path_separator() + "ORVEN.STA", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(env_.exists(c.path), c.exists) << c.path;
    EXPECT_EQ(env_.can_enter_directory(c.path), c.enter) << c.path;
  }
}

TEST_F(EnvTest, OpenFailuresCarryTheSystemsError) {
  // POSIX lets a directory be opened read-only and fails only at the first read, so open_read()
  // has to find this out itself for the error to come here.
  Result<std::unique_ptr<ReadableFile>> in = env_.open_read(dir_, Sharing::share_read_write);
  ASSERT_FALSE(in);
  EXPECT_EQ(in.status().number(), EISDIR);
  EXPECT_EQ(in.status().text(), "Is a directory");

  in = env_.open_read(path("ORVEN.STA"), Sharing::share_read_write);
  ASSERT_FALSE(in);
  EXPECT_EQ(in.status().number(), ENOENT);
  EXPECT_EQ(in.status().text(), "No such file or directory");

  // The parent directory is missing: neither way of creating a file makes it on the way.
  const std::string nowhere = path("missing") + path_separator() + "report.txt";
  EXPECT_EQ(env_.create_write(nowhere, FileMode::text).status().number(), ENOENT);
  EXPECT_EQ(env_.create_paged(nowhere).status().number(), ENOENT);
}

TEST(StatusTest, TextsAreGlibcsOnEverySystem) {
  // The texts are spelled out here, not taken from strerror(), whose wording depends on the C
  // library.
  const struct {
    int number;
    const char* text;
  } cases[] = {
      {ENOENT, "No such file or directory"},
      {EACCES, "Permission denied"},
      {EISDIR, "Is a directory"},
      {ENOSPC, "No space left on device"},
      {EIO, "Input/output error"},
  };
  for (const auto& c : cases) EXPECT_EQ(Status::error(c.number).text(), c.text);
}

TEST_F(EnvTest, LockIsExclusiveButLetsOthersRead) {
  const std::string name = path("ORVEN.STA");
  put(name, "records");
  // Two opens within one process: a lock that belongs to the process, as classic fcntl() locks do,
  // would let the second one through.
  Result<std::unique_ptr<ReadableFile>> first = env_.open_read(name, Sharing::share_read_write);
  Result<std::unique_ptr<ReadableFile>> second = env_.open_read(name, Sharing::share_read_write);
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  ASSERT_TRUE((*first)->lock());
  // Must fail at once: a lock that waited would hang the test, as this same thread holds the
  // first.
  EXPECT_FALSE((*second)->lock());

  // Reading past another's lock needs care on Windows, where a locked byte range also refuses
  // reads through other handles.
  std::string got(7, '\0');
  Result<std::size_t> n = (*second)->read(got.data(), got.size());
  ASSERT_TRUE(n) << n.status().text();
  EXPECT_EQ(got.substr(0, *n), "records");

  first->reset();  // closes the file, and the lock goes with it
  Result<std::unique_ptr<ReadableFile>> third = env_.open_read(name, Sharing::share_read_write);
  ASSERT_TRUE(third);
  EXPECT_TRUE((*third)->lock());
}

TEST_F(EnvTest, PagedFileReadsAndWritesAtPositions) {
  const std::string name = path("TMP$$TMP.TMP");
  // An older, longer file under the same name, so that the checks below show create_paged()
  // starting from an empty one.
  put(name, std::string(5000, 'x'));
  Result<std::unique_ptr<PagedFile>> paged = env_.create_paged(name);
  ASSERT_TRUE(paged) << paged.status().text();
  PagedFile& file = **paged;

  const std::string page0(82, 'a');
  const std::string page3(82, 'd');
  // Page 3 goes first, at offset 246, so the file has to grow over pages 0 to 2 before they are
  // written.
  ASSERT_TRUE(file.write_at(3 * 82, page3.data(), page3.size()));
  ASSERT_TRUE(file.write_at(0, page0.data(), page0.size()));
  std::string got(82, '\0');
  ASSERT_TRUE(file.read_at(3 * 82, got.data(), got.size()));
  EXPECT_EQ(got, page3);
  ASSERT_TRUE(file.read_at(0, got.data(), got.size()));
  EXPECT_EQ(got, page0);
  // The hole between the pages reads as zeros; the old 5000 bytes are gone.
  ASSERT_TRUE(file.read_at(82, got.data(), got.size()));
  EXPECT_EQ(got, std::string(82, '\0'));

  // A read that would run past the end fails rather than coming up short.
  EXPECT_EQ(file.read_at(3 * 82 + 1, got.data(), got.size()).number(), EIO);
  EXPECT_EQ(file.read_at(100 * 82, got.data(), got.size()).number(), EIO);
  EXPECT_TRUE(file.sync());
  EXPECT_TRUE(file.close());
  // Neither the old 5000 bytes nor the failed reads past the end count in the size.
  EXPECT_EQ(fs::file_size(fs_path(name)), 4u * 82);
}

TEST(EnvProcessTest, VariablesProgramPathAndDateArePlausible) {
  Env& env = Env::system();
  // Both set by ctest for this test.
  EXPECT_EQ(env.variable("TZ"), std::optional<std::string>("UTC"));
  EXPECT_EQ(env.variable("ORVEN_ENV_TEST"), std::optional<std::string>("caf\xc3\xa9 au lait"));
  EXPECT_EQ(env.variable("ORVEN_ENV_TEST_NEVER_SET"), std::nullopt);

  // Without argv[0] the path has to come from the system.
  const std::string program = env.program_path(nullptr);
  // A search within the name, not an equality, lets an ending such as .exe pass.
  EXPECT_NE(fs_path(program).filename().string().find("platform_tests"), std::string::npos)
      << program;
  Result<FileInfo> info = env.stat(program);
  ASSERT_TRUE(info) << program;
  EXPECT_TRUE(info->is_regular);

  // TZ=UTC: the local date is the UTC date, give or take a midnight passing.
  namespace chrono = std::chrono;
  const CalendarDate local = env.local_date();
  const chrono::year_month_day date{chrono::year{local.year},
                                    chrono::month{static_cast<unsigned>(local.month)},
                                    chrono::day{static_cast<unsigned>(local.day)}};
  // ok() rejects dates that do not exist, such as 31 February, before the conversion to sys_days
  // below.
  ASSERT_TRUE(date.ok()) << local.day << "." << local.month << "." << local.year;
  // Read after local_date(): if midnight passes in between, today is one day ahead and apart is
  // -1, which the limit of 1 allows.
  const auto today = chrono::floor<chrono::days>(chrono::system_clock::now());
  const auto apart = chrono::sys_days{date} - today;
  EXPECT_LE(std::chrono::abs(apart).count(), 1);
}

}  // namespace
}  // namespace orven
