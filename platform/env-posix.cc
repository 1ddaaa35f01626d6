// Env for POSIX systems.
#include <fcntl.h>
#include <limits.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/env.h"
#include "platform/file-posix.h"

namespace orven {
namespace {

using posix::info_of;
using posix::last_error;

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
        stdout_(posix::writable_file(standard_stream(closed_streams_, STDOUT_FILENO), false)),
        stderr_(posix::writable_file(standard_stream(closed_streams_, STDERR_FILENO), false)) {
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
    return posix::open_for_reading(AT_FDCWD, path, 0);
  }

  Result<std::unique_ptr<WritableFile>> open_write(const std::string& path, FileMode) override {
    int fd;
    do {
      fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return last_error();
    return std::unique_ptr<WritableFile>(posix::writable_file(fd, true));
  }

  Result<std::unique_ptr<NewFile>> create_new(const std::string& path, FileMode,
                                              NewFilePermissions permissions) override {
    return posix::create_new_in(AT_FDCWD, path, permissions);
  }

  Result<std::unique_ptr<Directory>> open_directory(const std::string& path) override {
    return posix::open_directory(path);
  }
  std::unique_ptr<SignalRemoval> remove_on_signal(const std::string& path) override {
    return posix::signal_removal(AT_FDCWD, path);
  }

  Result<std::unique_ptr<PagedFile>> create_paged(const std::string& path,
                                                  PagedLifetime lifetime) override {
    const int fd = posix::open_new(AT_FDCWD, path, O_RDWR, 0600);
    if (fd < 0) return last_error();
    // The name goes at once: the file lives on until its descriptor is
    // closed, by the program or by the system when the program ends.
    if (lifetime == PagedLifetime::removed_at_close && ::unlink(path.c_str()) != 0) {
      const Status failure = last_error();
      ::close(fd);
      return failure;
    }
    return posix::paged_file(fd);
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
    return posix::replace_held_at(AT_FDCWD, from, nullptr, to, held, length);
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

  WritableFile& standard_output() override { return *stdout_; }
  WritableFile& standard_error() override { return *stderr_; }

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
  std::unique_ptr<NewFile> stdout_;
  std::unique_ptr<NewFile> stderr_;
};

}  // namespace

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

std::string_view system_name() {
  return "POSIX";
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
