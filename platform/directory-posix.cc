// A directory of the POSIX Env, by its descriptor.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/env.h"
#include "platform/file-posix.h"

namespace orven::posix {
namespace {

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
    return signal_removal(fd_, name);
  }

 private:
  int fd_;
};

}  // namespace

Result<std::unique_ptr<Directory>> open_directory(const std::string& path) {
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

}  // namespace orven::posix
