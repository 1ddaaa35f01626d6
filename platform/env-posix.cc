// Env for POSIX systems.
#include <fcntl.h>
#include <limits.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/env.h"
#include "platform/mapping_guard.h"

namespace orven {

std::string Status::text() const {
  return std::strerror(number_);
}

namespace {

Status last_error() {
  return Status::error(errno != 0 ? errno : EIO);
}

FileIdentity identity_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

constexpr mode_t PERMISSION_BITS = S_IRWXU | S_IRWXG | S_IRWXO;

FileAccess access_of(const struct stat& st) {
  return {true, static_cast<std::uint32_t>(st.st_uid), static_cast<std::uint32_t>(st.st_gid),
          static_cast<std::uint32_t>(st.st_mode & PERMISSION_BITS)};
}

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

Status lock_exclusive(int fd) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return last_error();
  }
  return Status::ok();
}

// Opens a name that nothing may have yet: O_EXCL refuses an existing name,
// a symbolic link included, so nothing is ever written through a link.
int open_new(int directory, const std::string& path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::openat(directory, path.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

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
  PosixFileView(int fd, std::uint64_t length, ViewReads reads)
      : mapping_(fd, length <= SIZE_MAX && length > 0 ? static_cast<std::size_t>(length) : 0,
                 reads == ViewReads::all_over) {
    if (!mapping_.mapped()) fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  }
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

  void prefetch(std::uint64_t offset, std::size_t n) override {
    if (!mapping_.mapped()) return;
    const unsigned char* p = mapping_.data() + offset;
    for (std::size_t at = 0; at < n; at += 64) __builtin_prefetch(p + at);
    __builtin_prefetch(p + n - 1);
  }

  Status status() override {
    if (mapping_.damaged()) return Status::error(EIO);
    const int error = error_.load();
    return error == 0 ? Status::ok() : Status::error(error);
  }

 private:
  GuardedMapping mapping_;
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

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Reads a small file of /proc whole; empty when it cannot be read.
std::string read_proc_file(const char* path) {
  std::string text;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

// "MemAvailable:" of /proc/meminfo: free memory plus what the system can
// reclaim without swapping.
std::optional<std::uint64_t> meminfo_available() {
  const std::string info = read_proc_file("/proc/meminfo");
  const std::size_t at = info.find("MemAvailable:");
  if (at == std::string::npos) return std::nullopt;
  const char* p = info.c_str() + at + std::strlen("MemAvailable:");
  char* end = nullptr;
  const unsigned long long kib = std::strtoull(p, &end, 10);
  if (end == p) return std::nullopt;
  return static_cast<std::uint64_t>(kib) * 1024u;
}

// The size of the process's address space now (first field of statm, pages).
std::uint64_t address_space_in_use() {
  const std::string statm = read_proc_file("/proc/self/statm");
  const unsigned long long pages = std::strtoull(statm.c_str(), nullptr, 10);
  const long page_size = ::sysconf(_SC_PAGESIZE);
  return static_cast<std::uint64_t>(pages) *
         static_cast<std::uint64_t>(page_size > 0 ? page_size : 4096);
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

// --- removals on the signals that end the program ---
// A fixed table that the handler reads without locks or allocation: what a
// signal handler may do. A slot is armed by storing its directory after
// its name.
constexpr int ENDING_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};
constexpr std::size_t REMOVAL_SLOTS = 8;
struct RemovalSlot {
  std::atomic<bool> taken{false};
  std::atomic<int> directory{-1};  // -1: disarmed; AT_FDCWD for a path
  char name[PATH_MAX] = {};
};
RemovalSlot removal_slots[REMOVAL_SLOTS];

// Normal, held (SignalsHeld: a signal waits), or ending (a handler removes
// the armed names and the program ends).
enum SignalState : int { SIGNALS_NORMAL, SIGNALS_HELD, SIGNALS_ENDING };
std::atomic<int> signal_state{SIGNALS_NORMAL};
std::atomic<int> waiting_signal{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

[[noreturn]] void end_by_signal(int signal_number) {
  for (RemovalSlot& slot : removal_slots) {
    const int directory = slot.directory.load();
    if (directory != -1) ::unlinkat(directory, slot.name, 0);
  }
  ::signal(signal_number, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal_number);
  ::_exit(128 + signal_number);
}

void on_ending_signal(int signal_number) {
  int expected = SIGNALS_NORMAL;
  if (signal_state.compare_exchange_strong(expected, SIGNALS_ENDING)) end_by_signal(signal_number);
  if (expected == SIGNALS_HELD) waiting_signal.store(signal_number);
  // Ending already, on another thread: it ends the program.
}

void install_removal_handler() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  for (const int signal_number : ENDING_SIGNALS) {
    struct sigaction action {};
    if (::sigaction(signal_number, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) {
      continue;  // ignored by whoever started us (nohup): stays ignored
    }
    action = {};
    action.sa_handler = on_ending_signal;
    sigemptyset(&action.sa_mask);
    for (const int other : ENDING_SIGNALS) sigaddset(&action.sa_mask, other);
    ::sigaction(signal_number, &action, nullptr);
  }
}

class PosixSignalRemoval final : public SignalRemoval {
 public:
  PosixSignalRemoval(int directory, const std::string& name) {
    if (name.size() >= PATH_MAX) return;
    for (RemovalSlot& candidate : removal_slots) {
      if (candidate.taken.exchange(true)) continue;
      std::memcpy(candidate.name, name.c_str(), name.size() + 1);
      candidate.directory.store(directory);
      slot_ = &candidate;
      install_removal_handler();
      return;
    }
  }
  ~PosixSignalRemoval() override { disarm(); }
  void disarm() override {
    if (slot_ == nullptr) return;
    slot_->directory.store(-1);
    slot_->taken.store(false);
    slot_ = nullptr;
  }

 private:
  RemovalSlot* slot_ = nullptr;
};

// A directory by its descriptor: every step is taken relative to it.
class PosixDirectory final : public Directory {
 public:
  explicit PosixDirectory(int fd) : fd_(fd) {}
  ~PosixDirectory() override { ::close(fd_); }

  Result<FileInfo> stat(const std::string& name) override {
    struct stat st;
    if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return last_error();
    return info_of(st);
  }

  Result<std::unique_ptr<ReadableFile>> open_read(const std::string& name, Sharing) override {
    return open_for_reading(fd_, name, O_NOFOLLOW);
  }

  Result<std::unique_ptr<NewFile>> create_new(const std::string& name, FileMode,
                                              NewFilePermissions permissions) override {
    return create_new_in(fd_, name, permissions);
  }

  Result<Replacement> replace_held(const std::string& from, WritableFile& work,
                                   const std::string& to, ReadableFile& held,
                                   std::uint64_t length) override {
    const Result<FileIdentity> work_identity = work.identity();
    if (!work_identity) return work_identity.status();
    return replace_held_at(fd_, from, &work_identity.value(), to, held, length);
  }

  Status remove(const std::string& name) override {
    return ::unlinkat(fd_, name.c_str(), 0) == 0 ? Status::ok() : last_error();
  }

  // Fails (EBADF) for a directory opened only to look names up in (O_PATH:
  // one that may not be listed); the caller says that the entry may not be
  // durable.
  Status sync() override { return ::fsync(fd_) == 0 ? Status::ok() : last_error(); }

  std::unique_ptr<SignalRemoval> remove_on_signal(const std::string& name) override {
    return std::make_unique<PosixSignalRemoval>(fd_, name);
  }

 private:
  int fd_;
};

// Descriptors 0, 1 and 2 that are closed when the program starts are
// opened on /dev/null, as OpenSSH and git do: otherwise the first file the
// program opens would become its standard output or error, and its
// messages would be written into that file. The streams stay closed to the
// program (writes fail with EBADF, as they did): bit fd is set for each.
unsigned open_standard_descriptors() {
  unsigned closed = 0;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    closed |= 1u << fd;
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened < 0) ::_exit(EXIT_FAILURE);  // nowhere safe to go on from
    if (opened != fd) {
      // A lower descriptor was free: that cannot happen in this order.
      ::close(opened);
      ::_exit(EXIT_FAILURE);
    }
  }
  return closed;
}

// The standard stream on fd, or none (-1: writes fail) where it was closed.
int standard_stream(unsigned closed, int fd) {
  return (closed & (1u << fd)) != 0 ? -1 : fd;
}

class PosixEnv final : public Env {
 public:
  PosixEnv()
      : closed_streams_(open_standard_descriptors()),
        stdout_(standard_stream(closed_streams_, STDOUT_FILENO), false),
        stderr_(standard_stream(closed_streams_, STDERR_FILENO), false) {
    // A write beyond the file size limit (ulimit -f) fails with EFBIG, and
    // is reported and cleaned up like any failed write, instead of ending
    // the program without a word.
    ::signal(SIGXFSZ, SIG_IGN);
  }

  bool exists(const std::string& path) override { return ::access(path.c_str(), F_OK) == 0; }

  bool can_enter_directory(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
  }

  Result<FileInfo> stat(const std::string& path) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return last_error();
    return info_of(st);
  }

  // POSIX has no mandatory sharing modes: every open shares the file.
  Result<std::unique_ptr<ReadableFile>> open_read(const std::string& path, Sharing) override {
    return open_for_reading(AT_FDCWD, path, 0);
  }

  Result<std::unique_ptr<WritableFile>> open_write(const std::string& path, FileMode) override {
    int fd;
    do {
      fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return last_error();
    return std::unique_ptr<WritableFile>(new PosixWritableFile(fd, true));
  }

  Result<std::unique_ptr<NewFile>> create_new(const std::string& path, FileMode,
                                              NewFilePermissions permissions) override {
    return create_new_in(AT_FDCWD, path, permissions);
  }

  Result<std::unique_ptr<Directory>> open_directory(const std::string& path) override;
  std::unique_ptr<SignalRemoval> remove_on_signal(const std::string& path) override;

  Result<std::unique_ptr<PagedFile>> create_paged(const std::string& path,
                                                  PagedLifetime lifetime) override {
    const int fd = open_new(AT_FDCWD, path, O_RDWR, 0600);
    if (fd < 0) return last_error();
    // The name goes at once: the file lives on until its descriptor is
    // closed, by the program or by the system when the program ends.
    if (lifetime == PagedLifetime::removed_at_close && ::unlink(path.c_str()) != 0) {
      const Status failure = last_error();
      ::close(fd);
      return failure;
    }
    return std::unique_ptr<PagedFile>(new PosixPagedFile(fd));
  }

  Result<std::string> resolve_links(const std::string& path) override {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return last_error();
    if (!S_ISLNK(st.st_mode)) return path;
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                           &std::free);
    if (real == nullptr) return last_error();
    return std::string(real.get());
  }

  Status replace(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0 ? Status::ok() : last_error();
  }

  Result<Replacement> replace_held(const std::string& from, const std::string& to,
                                   ReadableFile& held, std::uint64_t length) override {
    return replace_held_at(AT_FDCWD, from, nullptr, to, held, length);
  }

  Status remove(const std::string& path) override {
    return ::unlink(path.c_str()) == 0 ? Status::ok() : last_error();
  }

  Status sync_directory_of(const std::string& path) override {
    const std::string dir = directory_of(path);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return last_error();
    Status result = ::fsync(fd) == 0 ? Status::ok() : last_error();
    if (::close(fd) != 0 && result.is_ok()) result = last_error();
    return result;
  }

  WritableFile& standard_output() override { return stdout_; }
  WritableFile& standard_error() override { return stderr_; }

  std::optional<std::string> variable(const char* name) override {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  }

  std::string program_path(const char* argv0) override {
    char buffer[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n > 0) return std::string(buffer, static_cast<std::size_t>(n));
    return argv0 != nullptr ? argv0 : "";
  }

  std::optional<std::uint64_t> available_memory() override {
    std::optional<std::uint64_t> result = meminfo_available();
    struct rlimit limit;
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
      const std::uint64_t used = address_space_in_use();
      const std::uint64_t cap = static_cast<std::uint64_t>(limit.rlim_cur);
      const std::uint64_t left = cap > used ? cap - used : 0;
      if (!result || left < *result) result = left;
    }
    return result;
  }

  CalendarDate local_date() override {
    const std::time_t now = std::time(nullptr);
    struct tm local;
    ::localtime_r(&now, &local);
    return {local.tm_mday, local.tm_mon + 1, local.tm_year + 1900};
  }

  // There is no critical-error interrupt here: a failing disk makes the
  // system call return an error by itself, so there is nothing to install.
  void install_critical_error_handler() override {}

 private:
  unsigned closed_streams_;
  PosixWritableFile stdout_;
  PosixWritableFile stderr_;
};

Result<std::unique_ptr<Directory>> PosixEnv::open_directory(const std::string& path) {
  const char* name = path.empty() ? "." : path.c_str();
  int fd;
  do {
    fd = ::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  // A directory that may be entered but not listed (--x) is opened only to
  // look names up in.
  if (fd < 0 && errno == EACCES) fd = ::open(name, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return last_error();
  return std::unique_ptr<Directory>(new PosixDirectory(fd));
}

std::unique_ptr<SignalRemoval> PosixEnv::remove_on_signal(const std::string& path) {
  return std::make_unique<PosixSignalRemoval>(AT_FDCWD, path);
}

}  // namespace

SignalsHeld::SignalsHeld() {
  int expected = SIGNALS_NORMAL;
  while (!signal_state.compare_exchange_weak(expected, SIGNALS_HELD)) {
    // The program is ending by a signal on another thread.
    if (expected == SIGNALS_ENDING) ::pause();
    expected = SIGNALS_NORMAL;
  }
}

SignalsHeld::~SignalsHeld() {
  signal_state.store(SIGNALS_NORMAL);
  const int waiting = waiting_signal.exchange(0);
  if (waiting != 0) on_ending_signal(waiting);
}

Env& Env::system() {
  static PosixEnv env;
  return env;
}

std::size_t usable_processors() {
#ifdef CPU_COUNT
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return static_cast<std::size_t>(CPU_COUNT(&set));
  }
#endif
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<std::size_t>(online) : 1;
}

char path_separator() {
  return '/';
}
bool is_path_separator(char c) {
  return c == '/';
}

std::vector<std::string> program_arguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int k = 1; k < argc; ++k) args.emplace_back(argv[k]);
  return args;
}

std::string argument_in_record_bytes(std::string_view utf8) {
  return std::string(utf8);
}

}  // namespace orven
