// Files of the POSIX Env, opened, read and written by descriptor.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/env.h"
#include "platform/file-posix.h"
#include "platform/mapping_guard.h"

namespace orven {

std::string Status::text() const {
  return std::strerror(number_);
}

namespace posix {

Status last_error() {
  return Status::error(errno != 0 ? errno : EIO);
}

namespace {

FileIdentity identity_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

constexpr mode_t PERMISSION_BITS = S_IRWXU | S_IRWXG | S_IRWXO;

FileAccess access_of(const struct stat& st) {
  return {true, static_cast<std::uint32_t>(st.st_uid), static_cast<std::uint32_t>(st.st_gid),
          static_cast<std::uint32_t>(st.st_mode & PERMISSION_BITS)};
}

}  // namespace

FileInfo info_of(const struct stat& st) {
  FileInfo info;
  info.is_directory = S_ISDIR(st.st_mode);
  info.is_regular = S_ISREG(st.st_mode);
  info.is_link = S_ISLNK(st.st_mode);
  info.links = static_cast<std::uint64_t>(st.st_nlink);
  info.read_only = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  info.size = static_cast<std::uint64_t>(st.st_size);
  info.identity = identity_of(st);
  info.access = access_of(st);
  return info;
}

namespace {

Status lock_exclusive(int fd) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return last_error();
  }
  return Status::ok();
}

// Opens a name that nothing may have yet: O_EXCL refuses an existing name,
}  // namespace

// a symbolic link included, so nothing is ever written through a link.
int open_new(int directory, const std::string& path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::openat(directory, path.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

namespace {

Result<FileIdentity> fd_identity(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return last_error();
  return identity_of(st);
}

// Reads exactly n bytes at offset; a file that ends first fails with EIO.
Status read_all_at(int fd, void* buffer, std::size_t n, std::uint64_t offset) {
  auto* p = static_cast<char*>(buffer);
  while (n > 0) {
    const ssize_t got = ::pread(fd, p, n, static_cast<off_t>(offset));
    if (got < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (got == 0) return Status::error(EIO);
    p += got;
    n -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return Status::ok();
}

// A view by mapping where the system maps the file, else by positioned
// reads of a descriptor of its own.
class PosixFileView final : public FileView {
 public:
  // A view read all over is mapped whole at once on one processor. Where
  // there are more, its pages are mapped ahead (map_ahead()) or at their
  // first reads instead: that is spread over the threads, where mapping
  // them all at once took a quarter of a second on one thread before any
  // of them began.
  PosixFileView(int fd, std::uint64_t length, ViewReads reads)
      : PosixFileView(fd, length, reads == ViewReads::all_over,
                      reads == ViewReads::all_over && usable_processors() == 1) {}
  ~PosixFileView() override {
    if (fd_ >= 0) ::close(fd_);
  }

  bool usable() const { return mapping_.mapped() || fd_ >= 0; }

  const std::uint8_t* bytes(std::uint64_t offset, std::size_t n, std::uint8_t* scratch) override {
    if (mapping_.mapped()) return mapping_.data() + offset;
    if (const Status read = read_all_at(fd_, scratch, n, offset); !read) {
      int expected = 0;
      error_.compare_exchange_strong(expected, read.number());
      return nullptr;
    }
    return scratch;
  }

  void prefetch(std::span<const std::uint64_t> offsets, std::size_t n) override {
    if (!mapping_.mapped() || n == 0) return;
    for (const std::uint64_t offset : offsets) {
      const unsigned char* p = mapping_.data() + offset;
      for (std::size_t at = 0; at < n; at += 64) __builtin_prefetch(p + at);
      __builtin_prefetch(p + n - 1);
    }
  }

  void map_ahead(std::uint64_t offset, std::size_t n) override {
    if (maps_ahead_) mapping_.map_ahead(static_cast<std::size_t>(offset), n);
  }

  Status status() override {
    if (mapping_.damaged()) return Status::error(EIO);
    const int error = error_.load();
    return error == 0 ? Status::ok() : Status::error(error);
  }

 private:
  PosixFileView(int fd, std::uint64_t length, bool all_over, bool whole)
      : mapping_(fd, length <= SIZE_MAX && length > 0 ? static_cast<std::size_t>(length) : 0,
                 whole),
        maps_ahead_(all_over && !whole && mapping_.mapped()) {
    if (!mapping_.mapped()) fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  }

  GuardedMapping mapping_;
  // A view read all over and mapped page by page: one mapped whole has
  // every page, and the pages of one read in a few places are better
  // mapped at those reads.
  const bool maps_ahead_;
  int fd_ = -1;
  std::atomic<int> error_{0};
};

class PosixReadableFile final : public ReadableFile {
 public:
  explicit PosixReadableFile(int fd, bool regular = true) : fd_(fd), regular_(regular) {}
  ~PosixReadableFile() override { close(); }

  Status seek(std::uint64_t offset) override {
    if (fd_ < 0) return Status::error(EBADF);
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return last_error();
    return Status::ok();
  }

  // Through the process's own link to the descriptor: the file itself,
  // renamed or removed meanwhile or not, never what its name names now.
  Result<std::unique_ptr<ReadableFile>> reopen() override {
    if (fd_ < 0) return Status::error(EBADF);
    char link[40];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd_);
    int fd;
    do {
      fd = ::open(link, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return last_error();
    auto again = std::make_unique<PosixReadableFile>(fd);
    Result<FileIdentity> mine = identity();
    Result<FileIdentity> its = again->identity();
    if (!mine || !its || !(*mine == *its)) return Status::error(ESTALE);
    return std::unique_ptr<ReadableFile>(std::move(again));
  }

  Result<std::unique_ptr<FileView>> view(std::uint64_t length, ViewReads reads) override {
    if (fd_ < 0) return Status::error(EBADF);
    auto view = std::make_unique<PosixFileView>(fd_, length, reads);
    if (!view->usable()) return last_error();
    return std::unique_ptr<FileView>(std::move(view));
  }

  Result<std::size_t> read(void* buffer, std::size_t n) override {
    if (fd_ < 0) return Status::error(EBADF);
    auto* p = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
      const ssize_t got = ::read(fd_, p + done, n - done);
      if (got < 0) {
        if (errno == EINTR) continue;
        return last_error();
      }
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    return done;
  }

  Result<std::uint64_t> length() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return last_error();
    return static_cast<std::uint64_t>(st.st_size);
  }

  Result<FileIdentity> identity() override { return fd_identity(fd_); }

  bool is_regular() const override { return regular_; }

  Status lock() override { return lock_exclusive(fd_); }

  void close() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  int descriptor() const { return fd_; }

 private:
  int fd_;
  bool regular_;
};

// Opens path (in directory) for reading without waiting: a FIFO with no
// writer would otherwise hold the open forever. Blocking reads are asked
// for again once it is open. A directory fails with EISDIR.
}  // namespace

Result<std::unique_ptr<ReadableFile>> open_for_reading(int directory, const std::string& path,
                                                       int flags) {
  int fd;
  do {
    fd = ::openat(directory, path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return last_error();
  struct stat st;
  const int status = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &st) != 0 || status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    const Status failure = last_error();
    ::close(fd);
    return failure;
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return Status::error(EISDIR);
  }
  return std::unique_ptr<ReadableFile>(new PosixReadableFile(fd, S_ISREG(st.st_mode)));
}

namespace {

// The bytes that a list or value call of sys/xattr.h gives: the call is
// asked for the size first, and again while the value grows meanwhile.
template <class Call>
Result<std::string> attribute_bytes(Call call) {
  for (;;) {
    const ssize_t size = call(nullptr, 0);
    if (size < 0) return last_error();
    std::string bytes(static_cast<std::size_t>(size), '\0');
    const ssize_t got = call(bytes.data(), bytes.size());
    if (got >= 0) {
      bytes.resize(static_cast<std::size_t>(got));
      return bytes;
    }
    if (errno != ERANGE) return last_error();
  }
}

// Every extended attribute of from's file (the POSIX ACLs among them:
// system.posix_acl_access) given to to's. One that cannot be set fails the
// copy, unless to has it with that value already.
Status copy_attributes(int from, int to) {
  const Result<std::string> names =
      attribute_bytes([from](char* list, std::size_t n) { return ::flistxattr(from, list, n); });
  if (!names) {
    return names.status().number() == ENOTSUP ? Status::ok() : names.status();
  }
  for (std::size_t at = 0; at < names->size();) {
    const std::string name(names->c_str() + at);
    at += name.size() + 1;
    const auto value_of = [&name](int fd) {
      return attribute_bytes([fd, &name](char* value, std::size_t n) {
        return ::fgetxattr(fd, name.c_str(), value, n);
      });
    };
    const Result<std::string> value = value_of(from);
    if (!value) {
      if (value.status().number() == ENODATA) continue;  // removed meanwhile
      return value.status();
    }
    if (::fsetxattr(to, name.c_str(), value->data(), value->size(), 0) == 0) continue;
    const Status failure = last_error();
    const Result<std::string> has = value_of(to);
    if (!has || has.value() != value.value()) return failure;
  }
  return Status::ok();
}

Status write_all(int fd, const void* data, std::size_t n) {
  const auto* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t put = ::write(fd, p, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (put == 0) return Status::error(ENOSPC);
    p += put;
    n -= static_cast<std::size_t>(put);
  }
  return Status::ok();
}

class PosixWritableFile final : public NewFile {
 public:
  // owned: the file is closed by close() or the destructor; the standard
  // streams are not owned and are never closed.
  PosixWritableFile(int fd, bool owned) : fd_(fd), owned_(owned) {}
  ~PosixWritableFile() override {
    if (owned_ && fd_ >= 0) ::close(fd_);
  }

  Status write(const void* data, std::size_t n) override {
    if (fd_ < 0) return Status::error(EBADF);
    return write_all(fd_, data, n);
  }

  Status sync() override {
    if (fd_ < 0) return Status::error(EBADF);
    return ::fsync(fd_) == 0 ? Status::ok() : last_error();
  }

  Status close() override {
    if (!owned_) return Status::ok();
    if (fd_ < 0) return Status::error(EBADF);
    const int fd = fd_;
    fd_ = -1;
    // After a failed close the descriptor is gone on Linux; do not retry.
    return ::close(fd) == 0 ? Status::ok() : last_error();
  }

  Result<FileIdentity> identity() override {
    if (fd_ < 0) return Status::error(EBADF);
    return fd_identity(fd_);
  }

  Status truncate() override {
    if (fd_ < 0) return Status::error(EBADF);
    struct stat st;
    if (::fstat(fd_, &st) != 0) return last_error();
    if (!S_ISREG(st.st_mode)) return Status::ok();
    while (::ftruncate(fd_, 0) != 0) {
      if (errno != EINTR) return last_error();
    }
    return Status::ok();
  }

  Status lock() override {
    if (fd_ < 0) return Status::error(EBADF);
    return lock_exclusive(fd_);
  }

  Status take_access(const FileAccess& access) override {
    if (fd_ < 0) return Status::error(EBADF);
    if (!access.known) return Status::ok();
    struct stat st;
    if (::fstat(fd_, &st) != 0) return last_error();
    Status result;
    const auto owner = static_cast<uid_t>(access.owner);
    const auto group = static_cast<gid_t>(access.group);
    if ((st.st_uid != owner || st.st_gid != group) && ::fchown(fd_, owner, group) != 0) {
      result = last_error();
    }
    // After the owner: a change of owner may clear bits.
    if (::fchmod(fd_, static_cast<mode_t>(access.permissions) & PERMISSION_BITS) != 0 && result) {
      result = last_error();
    }
    return result;
  }

  Status take_attributes(ReadableFile& from) override {
    if (fd_ < 0) return Status::error(EBADF);
    auto* posix = dynamic_cast<PosixReadableFile*>(&from);
    if (posix == nullptr) return Status::ok();
    return copy_attributes(posix->descriptor(), fd_);
  }

 private:
  int fd_;
  bool owned_;
};

class PosixPagedFile final : public PagedFile {
 public:
  explicit PosixPagedFile(int fd) : fd_(fd) {}
  ~PosixPagedFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  Status read_at(std::uint64_t offset, void* buffer, std::size_t n) override {
    return read_all_at(fd_, buffer, n, offset);
  }

  Status write_at(std::uint64_t offset, const void* data, std::size_t n) override {
    const auto* p = static_cast<const char*>(data);
    while (n > 0) {
      const ssize_t put = ::pwrite(fd_, p, n, static_cast<off_t>(offset));
      if (put < 0) {
        if (errno == EINTR) continue;
        return last_error();
      }
      if (put == 0) return Status::error(ENOSPC);
      p += put;
      n -= static_cast<std::size_t>(put);
      offset += static_cast<std::uint64_t>(put);
    }
    return Status::ok();
  }

  Status sync() override { return ::fsync(fd_) == 0 ? Status::ok() : last_error(); }

  Status close() override {
    if (fd_ < 0) return Status::error(EBADF);
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? Status::ok() : last_error();
  }

 private:
  int fd_;
};
}  // namespace

std::unique_ptr<NewFile> writable_file(int fd, bool owned) {
  return std::make_unique<PosixWritableFile>(fd, owned);
}

std::unique_ptr<PagedFile> paged_file(int fd) {
  return std::make_unique<PosixPagedFile>(fd);
}

Result<std::unique_ptr<NewFile>> create_new_in(int directory, const std::string& path,
                                               NewFilePermissions permissions) {
  const int fd = open_new(directory, path, O_WRONLY,
                          permissions == NewFilePermissions::owner_only ? 0600 : 0666);
  if (fd < 0) return last_error();
  return std::unique_ptr<NewFile>(new PosixWritableFile(fd, true));
}

// rename(2) replaces a file that is open, so held keeps the old file, and
// its lock, through the check and the rename: a writer that waits for the
// lock gets it only once the name is the new file's. The names are looked
// at themselves (a link there is another file); from must also name the
// file of work_identity, where one is given.
Result<Replacement> replace_held_at(int directory, const std::string& from,
                                    const FileIdentity* work_identity, const std::string& to,
                                    ReadableFile& held, std::uint64_t length) {
  struct stat named_to;
  if (::fstatat(directory, to.c_str(), &named_to, AT_SYMLINK_NOFOLLOW) != 0) return last_error();
  if (work_identity != nullptr) {
    struct stat named_from;
    if (::fstatat(directory, from.c_str(), &named_from, AT_SYMLINK_NOFOLLOW) != 0) {
      return last_error();
    }
    if (!(identity_of(named_from) == *work_identity)) return Replacement::changed;
  }
  const Result<FileIdentity> identity = held.identity();
  if (!identity) return identity.status();
  if (!(identity_of(named_to) == identity.value()) ||
      static_cast<std::uint64_t>(named_to.st_size) != length) {
    return Replacement::changed;
  }
  if (::renameat(directory, from.c_str(), directory, to.c_str()) != 0) return last_error();
  return Replacement::held_still_open;
}
}  // namespace posix
}  // namespace orven
