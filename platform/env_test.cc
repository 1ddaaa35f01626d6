// Conformance of Env::system() to env.h: the same cases run natively and,
// for the Windows build, under Wine. Only the standard library stands beside
// Env here, to check what Env did independently of it.
#include "platform/env.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#ifndef _WIN32
#include <sched.h>
#endif

namespace orven {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// Env takes UTF-8 paths; std::filesystem converts them from char8_t.
fs::path fs_path(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}
std::string utf8_of(const fs::path& path) {
  const std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

std::string contents(const std::string& path) {
  std::ifstream in(fs_path(path), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class EnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    for (int attempt = 0; attempt < 100 && dir_.empty(); ++attempt) {
      const fs::path candidate =
          fs::temp_directory_path() / ("orven-env-test-" + std::to_string(random()));
      if (fs::create_directory(candidate)) dir_ = utf8_of(candidate);
    }
    ASSERT_FALSE(dir_.empty()) << "no temporary directory";
  }

  void TearDown() override {
    std::error_code ec;
    // Read-only files cannot be deleted on Windows: make them writable first.
    for (auto it = fs::recursive_directory_iterator(fs_path(dir_), ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ec);
    }
    fs::remove_all(fs_path(dir_), ec);
  }

  std::string path(const std::string& name) const { return dir_ + path_separator() + name; }
  void view_survives_a_cut_file();

  void put(const std::string& path, const std::string& bytes, FileMode mode = FileMode::binary) {
    Result<std::unique_ptr<WritableFile>> file = env_.open_write(path, mode);
    ASSERT_TRUE(file) << path << ": " << file.status().text();
    ASSERT_TRUE((*file)->truncate());
    ASSERT_TRUE((*file)->write(bytes.data(), bytes.size()));
    ASSERT_TRUE((*file)->close());
  }

  Env& env_ = Env::system();
  std::string dir_;
};

TEST_F(EnvTest, BinaryFilesKeepEveryByte) {
  std::string bytes;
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
  n = (*in)->read(got.data() + 100, got.size() - 100);
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, bytes.size() - 100);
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
  for (int k = 0; k < 10000; ++k) many += "ab\n";
  put(name, many, FileMode::text);
  const std::string written = contents(name);
  ASSERT_EQ(written.size(), kWindows ? 40000u : 30000u);
  if (kWindows) {
    EXPECT_EQ(written.substr(39996), "ab\r\n");
  }
}

TEST_F(EnvTest, CreateWriteCutsAnExistingFile) {
  const std::string name = path("ORVEN.~TA");
  put(name, std::string(1000, 'x'));
  put(name, "short");
  EXPECT_EQ(contents(name), "short");
}

TEST_F(EnvTest, NamesAreUtf8) {
  const std::string name = path("caf\xc3\xa9-\xc3\xbc.txt");  // café-ü.txt
  put(name, "x");
  EXPECT_TRUE(fs::exists(fs_path(name)));
  EXPECT_TRUE(env_.exists(name));
  EXPECT_EQ(contents(name), "x");
}

TEST_F(EnvTest, IdentityFollowsTheFileNotItsName) {
  const std::string a = path("a");
  const std::string b = path("b");
  const std::string other = path("other");
  put(a, "same");
  put(other, "same");
  fs::create_hard_link(fs_path(a), fs_path(b));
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

  Result<std::unique_ptr<ReadableFile>> in = env_.open_read(b, Sharing::compatibility);
  ASSERT_TRUE(in);
  Result<FileIdentity> read_identity = (*in)->identity();
  ASSERT_TRUE(read_identity);
  EXPECT_EQ(*read_identity, info_a->identity);

  Result<std::unique_ptr<WritableFile>> out = env_.open_write(other, FileMode::binary);
  ASSERT_TRUE(out);
  Result<FileIdentity> write_identity = (*out)->identity();
  ASSERT_TRUE(write_identity);
  EXPECT_EQ(*write_identity, info_other->identity);
}

// Threads read one file side by side through handles of their own: each
// keeps its position, and each reads the file that was opened, also (on
// POSIX) after another took its name.
TEST_F(EnvTest, ReopenedFilesReadTheSameFileAtTheirOwnPositions) {
  const std::string a = path("a");
  put(a, "0123456789");
  Result<std::unique_ptr<ReadableFile>> first = env_.open_read(a, Sharing::share_all);
  ASSERT_TRUE(first);
  Result<std::unique_ptr<ReadableFile>> second = (*first)->reopen();
  ASSERT_TRUE(second) << second.status().text();
  if (!kWindows) {  // Windows renames nothing over an open file
    put(path("b"), "abcdefghij");
    ASSERT_TRUE(env_.replace(path("b"), a));
  }

  char bytes[4] = {};
  ASSERT_TRUE((*second)->seek(6));
  Result<std::size_t> got = (*second)->read(bytes, 4);
  ASSERT_TRUE(got);
  EXPECT_EQ(std::string(bytes, *got), "6789");
  got = (*first)->read(bytes, 3);
  ASSERT_TRUE(got);
  EXPECT_EQ(std::string(bytes, *got), "012");
  ASSERT_TRUE((*first)->seek(8));
  got = (*first)->read(bytes, 4);
  ASSERT_TRUE(got);
  EXPECT_EQ(std::string(bytes, *got), "89");
}

// A view hands out the bytes at any position, also once the file is
// closed; a file cut under it ends in a failure, never in a crash, also
// where its pages are mapped ahead. A view read all over is mapped whole
// on one processor and page by page on more:
// the case runs on the processors the test has, then on one of them.
TEST_F(EnvTest, ViewsReadAnywhereAndSurviveACutFile) {
  view_survives_a_cut_file();
#ifndef _WIN32
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  cpu_set_t first;
  CPU_ZERO(&first);
  for (std::size_t c = 0; c < CPU_SETSIZE; ++c) {
    if (CPU_ISSET(c, &all)) {
      CPU_SET(c, &first);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof first, &first), 0);
  // The other tests of this process keep all of them, however this ends.
  struct Restore {
    const cpu_set_t& all;
    ~Restore() { sched_setaffinity(0, sizeof all, &all); }
  } restore{all};
  ASSERT_EQ(usable_processors(), 1u);
  SCOPED_TRACE("on one processor");
  view_survives_a_cut_file();
#endif
}

void EnvTest::view_survives_a_cut_file() {
  const std::string a = path("a");
  std::string bytes(3 * 65536, '\0');
  for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>(k * 7 + k / 251);
  put(a, bytes);
  Result<std::unique_ptr<ReadableFile>> file = env_.open_read(a, Sharing::share_read_write);
  ASSERT_TRUE(file);
  Result<std::unique_ptr<FileView>> view = (*file)->view(bytes.size());
  ASSERT_TRUE(view) << view.status().text();
  (*file)->close();
  // Mapped ahead, as the scan's threads ask for a listing's view, or not.
  (*view)->map_ahead(65536, 65536);
  std::uint8_t scratch[100];
  for (const std::uint64_t at : {std::uint64_t{0}, std::uint64_t{65530}, bytes.size() - 100}) {
    const std::uint8_t* got = (*view)->bytes(at, 100, scratch);
    ASSERT_NE(got, nullptr) << at;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(got), 100), bytes.substr(at, 100)) << at;
  }
  EXPECT_TRUE((*view)->status());

  fs::resize_file(fs_path(a), 1000);
  // Pages past the new end are neither mapped nor a crash.
  (*view)->map_ahead(0, bytes.size());
  const std::uint8_t* got = (*view)->bytes(2 * 65536, 100, scratch);
  // Mapped bytes are touched only when used: the status comes after.
  const std::string seen =
      got != nullptr ? std::string(reinterpret_cast<const char*>(got), 100) : "";
  EXPECT_EQ((*view)->status().number(), EIO);
  if (got != nullptr) {
    EXPECT_EQ(seen, std::string(100, '\0'));  // zeros past the new end
  }
}

TEST(EnvProcessors, AtLeastOne) {
  EXPECT_GE(usable_processors(), 1u);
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
  EXPECT_EQ(after->identity, before->identity);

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
  std::string old(20, '\0');
  Result<std::size_t> n = (*reader)->read(old.data(), old.size());
  ASSERT_TRUE(n);
  EXPECT_EQ(old.substr(0, *n), "old contents");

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
  Result<std::unique_ptr<ReadableFile>> in = env_.open_read(dir_, Sharing::share_read_write);
  ASSERT_FALSE(in);
  EXPECT_EQ(in.status().number(), EISDIR);
  EXPECT_EQ(in.status().text(), "Is a directory");

  in = env_.open_read(path("ORVEN.STA"), Sharing::share_read_write);
  ASSERT_FALSE(in);
  EXPECT_EQ(in.status().number(), ENOENT);
  EXPECT_EQ(in.status().text(), "No such file or directory");

  const std::string nowhere = path("missing") + path_separator() + "report.txt";
  EXPECT_EQ(env_.open_write(nowhere, FileMode::text).status().number(), ENOENT);
  EXPECT_EQ(env_.create_paged(nowhere, PagedLifetime::kept).status().number(), ENOENT);
  EXPECT_EQ(env_.create_new(nowhere, FileMode::binary, NewFilePermissions::usual).status().number(),
            ENOENT);
}

TEST(StatusTest, TextsAreGlibcsOnEverySystem) {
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
  Result<std::unique_ptr<ReadableFile>> first = env_.open_read(name, Sharing::share_read_write);
  Result<std::unique_ptr<ReadableFile>> second = env_.open_read(name, Sharing::share_read_write);
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  ASSERT_TRUE((*first)->lock());
  EXPECT_FALSE((*second)->lock());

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
  Result<std::unique_ptr<PagedFile>> paged = env_.create_paged(name, PagedLifetime::kept);
  ASSERT_TRUE(paged) << paged.status().text();
  PagedFile& file = **paged;

  const std::string page0(82, 'a');
  const std::string page3(82, 'd');
  ASSERT_TRUE(file.write_at(3 * 82, page3.data(), page3.size()));
  ASSERT_TRUE(file.write_at(0, page0.data(), page0.size()));
  std::string got(82, '\0');
  ASSERT_TRUE(file.read_at(3 * 82, got.data(), got.size()));
  EXPECT_EQ(got, page3);
  ASSERT_TRUE(file.read_at(0, got.data(), got.size()));
  EXPECT_EQ(got, page0);
  // The hole between the pages reads as zeros.
  ASSERT_TRUE(file.read_at(82, got.data(), got.size()));
  EXPECT_EQ(got, std::string(82, '\0'));

  // A read that would run past the end fails rather than coming up short.
  EXPECT_EQ(file.read_at(3 * 82 + 1, got.data(), got.size()).number(), EIO);
  EXPECT_EQ(file.read_at(100 * 82, got.data(), got.size()).number(), EIO);
  EXPECT_TRUE(file.sync());
  EXPECT_TRUE(file.close());
  EXPECT_EQ(fs::file_size(fs_path(name)), 4u * 82);
}

// New files never take over a name: not a file's, not a link's (the link's
// target stays as it was), and a file removed at close leaves no name.
TEST_F(EnvTest, NewFilesTakeOnlyFreeNames) {
  const std::string taken = path("ORVEN.~TA");
  put(taken, "someone's");
  const std::string victim = path("victim.txt");
  put(victim, "victim");
  const std::string link = path("TMP$$TMP.TMP");
  std::error_code ec;
  fs::create_symlink(fs_path(victim), fs_path(link), ec);
  const bool links = !ec;  // Windows may not let this user make links
  const std::string dangling = path("dangling");
  if (links) fs::create_symlink(fs_path(path("nothing-here")), fs_path(dangling), ec);

  for (const std::string& name : {taken, link, dangling}) {
    if (name != taken && !links) continue;
    EXPECT_EQ(
        env_.create_new(name, FileMode::binary, NewFilePermissions::owner_only).status().number(),
        EEXIST)
        << name;
    EXPECT_EQ(env_.create_paged(name, PagedLifetime::removed_at_close).status().number(), EEXIST)
        << name;
  }
  EXPECT_EQ(contents(taken), "someone's");
  EXPECT_EQ(contents(victim), "victim");
  EXPECT_FALSE(fs::exists(fs_path(path("nothing-here"))));

  const std::string swap = path("TMP$$TMP.001");
  Result<std::unique_ptr<PagedFile>> paged =
      env_.create_paged(swap, PagedLifetime::removed_at_close);
  ASSERT_TRUE(paged) << paged.status().text();
  const std::string bytes(300, 's');
  ASSERT_TRUE((*paged)->write_at(0, bytes.data(), bytes.size()));
  std::string got(300, '\0');
  ASSERT_TRUE((*paged)->read_at(0, got.data(), got.size()));
  EXPECT_EQ(got, bytes);
  // POSIX removes the name at once; Windows when the handle closes.
  if (!kWindows) {
    EXPECT_FALSE(fs::exists(fs_path(swap)));
  }
  EXPECT_TRUE((*paged)->close());
  EXPECT_FALSE(fs::exists(fs_path(swap)));
}

TEST_F(EnvTest, NewFileIsLockedAsTheFileItReplaces) {
  const std::string name = path("ORVEN.~TA");
  Result<std::unique_ptr<NewFile>> created =
      env_.create_new(name, FileMode::binary, NewFilePermissions::owner_only);
  ASSERT_TRUE(created) << created.status().text();
  NewFile& work = **created;
  ASSERT_TRUE(work.lock());
  Result<std::unique_ptr<ReadableFile>> other = env_.open_read(name, Sharing::share_read_write);
  ASSERT_TRUE(other) << other.status().text();
  EXPECT_EQ((*other)->lock().number(), EAGAIN);
  ASSERT_TRUE(work.write("rec", 3));
  ASSERT_TRUE(work.close());
  EXPECT_TRUE((*other)->lock());
  EXPECT_EQ(contents(name), "rec");
}

TEST_F(EnvTest, NewFileTakesTheAccessOfAnother) {
  const std::string old_file = path("ORVEN.STA");
  put(old_file, "old");
  Result<FileInfo> info = env_.stat(old_file);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->access.known, !kWindows);
  if (kWindows) return;  // access comes from the directory there
  fs::permissions(fs_path(old_file), fs::perms(0640));
  info = env_.stat(old_file);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->access.permissions, 0640u);

  const std::string name = path("ORVEN.~TA");
  Result<std::unique_ptr<NewFile>> created =
      env_.create_new(name, FileMode::binary, NewFilePermissions::owner_only);
  ASSERT_TRUE(created);
  EXPECT_EQ(fs::status(fs_path(name)).permissions(), fs::perms(0600));
  EXPECT_TRUE((*created)->take_access(info->access));
  ASSERT_TRUE((*created)->close());
  Result<FileInfo> now = env_.stat(name);
  ASSERT_TRUE(now);
  EXPECT_EQ(now->access, info->access);
}

TEST_F(EnvTest, ResolveLinksNamesTheFileItself) {
  const std::string file = path("ORVEN.STA");
  put(file, "x");
  Result<std::string> same = env_.resolve_links(file);
  ASSERT_TRUE(same) << same.status().text();
  EXPECT_EQ(*same, file);
  EXPECT_EQ(env_.resolve_links(path("missing")).status().number(), ENOENT);

  const std::string link = path("link.sta");
  std::error_code ec;
  fs::create_symlink(fs_path(file), fs_path(link), ec);
  if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
  Result<std::string> resolved = env_.resolve_links(link);
  ASSERT_TRUE(resolved) << resolved.status().text();
  EXPECT_TRUE(fs::equivalent(fs_path(*resolved), fs_path(file)));
  EXPECT_FALSE(fs::is_symlink(fs_path(*resolved)));
}

// The replacement of a file that this program holds open and locked: done
// only while the name still names that file at that length.
TEST_F(EnvTest, ReplaceHeldChecksTheFileAndReplacesIt) {
  const std::string to = path("ORVEN.STA");
  const std::string from = path("ORVEN.~TA");
  put(to, "old records");
  put(from, "new records");
  Result<std::unique_ptr<ReadableFile>> held = env_.open_read(to, Sharing::share_all);
  ASSERT_TRUE(held);
  ASSERT_TRUE((*held)->lock());

  // Grown since it was measured: not replaced.
  Result<Replacement> replaced = env_.replace_held(from, to, **held, 5);
  ASSERT_TRUE(replaced) << replaced.status().text();
  EXPECT_EQ(*replaced, Replacement::changed);
  EXPECT_EQ(contents(to), "old records");

  replaced = env_.replace_held(from, to, **held, 11);
  ASSERT_TRUE(replaced) << replaced.status().text();
  EXPECT_NE(*replaced, Replacement::changed);
  EXPECT_EQ(contents(to), "new records");
  EXPECT_FALSE(fs::exists(fs_path(from)));
  if (*replaced == Replacement::held_still_open) {
    // The old file is still open, and still locked, through held.
    std::string got(11, '\0');
    Result<std::size_t> n = (*held)->read(got.data(), got.size());
    ASSERT_TRUE(n);
    EXPECT_EQ(got, "old records");
    Result<std::unique_ptr<ReadableFile>> other = env_.open_read(to, Sharing::share_read_write);
    ASSERT_TRUE(other);
    EXPECT_TRUE((*other)->lock());  // the new file is another file
  } else {
    std::string got(1, '\0');
    EXPECT_EQ((*held)->read(got.data(), 1).status().number(), EBADF);
  }

  // A name that names another file now.
  put(from, "newer");
  Result<std::unique_ptr<ReadableFile>> stale = env_.open_read(from, Sharing::share_all);
  ASSERT_TRUE(stale);
  replaced = env_.replace_held(from, to, **stale, 5);
  ASSERT_TRUE(replaced);
  EXPECT_EQ(*replaced, Replacement::changed);
  EXPECT_EQ(contents(to), "new records");
}

// Masks meet the area tags' bytes: code page 437 under Wine (and on a
// Western European Windows console), the bytes themselves on POSIX.
TEST(EnvArguments, MasksTakeTheBytesOfTheRecords) {
  const std::string umlaut_mask = "\xc3\x84RGER*";  // "ÄRGER*" in UTF-8
  if (kWindows) {
    EXPECT_EQ(argument_in_record_bytes(umlaut_mask), "\x8eRGER*");
    EXPECT_EQ(argument_in_record_bytes("PLAIN*"), "PLAIN*");
  } else {
    EXPECT_EQ(argument_in_record_bytes(umlaut_mask), umlaut_mask);
  }
  EXPECT_EQ(argument_in_record_bytes(""), "");
}

TEST(EnvProcessTest, VariablesProgramPathAndDateArePlausible) {
  Env& env = Env::system();
  // Both set by ctest for this test.
  EXPECT_EQ(env.variable("TZ"), std::optional<std::string>("UTC"));
  EXPECT_EQ(env.variable("ORVEN_ENV_TEST"), std::optional<std::string>("caf\xc3\xa9 au lait"));
  EXPECT_EQ(env.variable("ORVEN_ENV_TEST_NEVER_SET"), std::nullopt);

  const std::string program = env.program_path(nullptr);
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
  ASSERT_TRUE(date.ok()) << local.day << "." << local.month << "." << local.year;
  const auto today = chrono::floor<chrono::days>(chrono::system_clock::now());
  const auto apart = chrono::sys_days{date} - today;
  EXPECT_LE(std::chrono::abs(apart).count(), 1);
}

}  // namespace
}  // namespace orven
