// Test doubles behind the Env interface, shared by the unit tests of every
// layer (as leveldb keeps its memenv beside its tests): files that collect
// what is written or hand out given bytes, and MemEnv, a whole file system
// in memory with a captured console, a fixed clock, environment and program
// path, and a disk that can fail at a chosen write or read. Nothing here
// touches the real disk or the process's environment, so the tests that use
// it run in every build, the Windows one under Wine too; it is all in this
// header because the host's test library is not built there.
#pragma once

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/env.h"

namespace orven::testing {

// Collects what is written; the write numbered fail_at (1 for the first)
// and every later one fails with ENOSPC, as on a full disk.
class StringFile final : public WritableFile {
 public:
  explicit StringFile(int fail_at = 0) : fail_at_(fail_at) {}
  Status write(const void* data, std::size_t n) override {
    ++writes_;
    if (fail_at_ != 0 && writes_ >= fail_at_) return Status::error(ENOSPC);
    text_.append(static_cast<const char*>(data), n);
    return Status::ok();
  }
  Status sync() override { return Status::ok(); }
  Status close() override {
    ++closes_;
    return close_fails_ ? Status::error(EIO) : Status::ok();
  }
  Result<FileIdentity> identity() override { return FileIdentity{1, 1}; }

  const std::string& text() const { return text_; }
  int writes() const { return writes_; }
  int closes() const { return closes_; }
  void fail_close() { close_fails_ = true; }

 private:
  int fail_at_;
  int writes_ = 0;
  int closes_ = 0;
  bool close_fails_ = false;
  std::string text_;
};

// Hands out bytes in reads of at most chunk bytes; the read numbered fail_at
// (1 for the first) fails with EIO.
class StringReadable final : public ReadableFile {
 public:
  explicit StringReadable(std::string bytes, std::size_t chunk = 1 << 20, int fail_at = 0,
                          FileIdentity identity = {7, 7})
      : bytes_(std::move(bytes)), chunk_(chunk), fail_at_(fail_at), identity_(identity) {}
  Result<std::size_t> read(void* buffer, std::size_t n) override {
    if (++reads_ == fail_at_) return Status::error(EIO);
    n = std::min({n, chunk_, bytes_.size() - at_});
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }
  Result<std::uint64_t> length() override { return static_cast<std::uint64_t>(bytes_.size()); }
  Result<FileIdentity> identity() override { return identity_; }
  Status lock() override { return Status::ok(); }
  void close() override {}

 private:
  std::string bytes_;
  std::size_t chunk_;
  int fail_at_;
  FileIdentity identity_;
  int reads_ = 0;
  std::size_t at_ = 0;
};

// A file to hand over to an owner that the test keeps looking at after the
// owner has closed and destroyed it: writes and closes go to target.
class ForwardFile final : public WritableFile {
 public:
  explicit ForwardFile(StringFile& target) : target_(target) {}
  Status write(const void* data, std::size_t n) override { return target_.write(data, n); }
  Status sync() override { return Status::ok(); }
  Status close() override { return target_.close(); }
  Result<FileIdentity> identity() override { return target_.identity(); }

 private:
  StringFile& target_;
};

// A file system in memory. Paths are kept as given: "a/b" lies in the
// directory "a", which must be listed in directories to be created in;
// names without a directory are in the current one, which always exists,
// as does the root. An open file reads and writes the bytes its name has at
// each call, so a test sees what was written at once; once the name is
// gone, reads find the end and writes are lost. Locks always succeed (one
// program), links do not exist, the directory entries are durable at once.
class MemEnv : public Env {
 public:
  // Regular files by path, and what was last written to a device.
  std::map<std::string, std::string> files;
  // Paths in files that are devices: stat() finds no regular file there.
  std::set<std::string> devices;
  std::set<std::string> directories;

  // Standard output and standard error.
  StringFile out;
  StringFile err;

  // What the process and the clock answer.
  std::map<std::string, std::string> variables;
  std::string program = "/opt/orven/orven";
  CalendarDate today{17, 8, 1997};
  std::optional<std::uint64_t> memory;  // nothing: the system cannot say
  bool critical_error_handler_installed = false;

  // The write numbered fail_write (1 for the first, counted over every file
  // but the console) fails with ENOSPC, as on a disk that is full at that
  // moment; the read numbered fail_read fails with EIO. A read hands out at
  // most read_chunk bytes. writes and reads count the calls so far.
  int fail_write = 0;
  int fail_read = 0;
  std::size_t read_chunk = 1 << 20;
  int writes = 0;
  int reads = 0;

  bool exists(const std::string& path) override {
    return files.count(path) != 0 || directories.count(path) != 0;
  }
  bool can_enter_directory(const std::string& path) override {
    return directories.count(path) != 0;
  }
  Result<FileInfo> stat(const std::string& path) override {
    FileInfo info;
    if (directories.count(path) != 0) {
      info.is_directory = true;
    } else if (auto it = files.find(path); it != files.end()) {
      info.is_regular = devices.count(path) == 0;
      info.size = it->second.size();
    } else {
      return Status::error(ENOENT);
    }
    info.identity = identity_of(path);
    return info;
  }
  Result<std::unique_ptr<ReadableFile>> open_read(const std::string& path, Sharing) override {
    if (directories.count(path) != 0) return Status::error(EISDIR);
    if (files.count(path) == 0) return Status::error(ENOENT);
    return std::unique_ptr<ReadableFile>(new Reader(*this, path));
  }
  Result<std::unique_ptr<WritableFile>> open_write(const std::string& path, FileMode) override {
    if (Status s = can_create(path); !s) return s;
    files[path];
    return std::unique_ptr<WritableFile>(new Writer(*this, path));
  }
  Result<std::unique_ptr<NewFile>> create_new(const std::string& path, FileMode,
                                              NewFilePermissions) override {
    if (exists(path)) return Status::error(EEXIST);
    if (Status s = can_create(path); !s) return s;
    files[path].clear();
    return std::unique_ptr<NewFile>(new Writer(*this, path));
  }
  Result<std::unique_ptr<PagedFile>> create_paged(const std::string& path,
                                                  PagedLifetime lifetime) override {
    if (exists(path)) return Status::error(EEXIST);
    if (Status s = can_create(path); !s) return s;
    // A file removed at close has no name from the start, as on POSIX.
    if (lifetime == PagedLifetime::kept) files[path].clear();
    return std::unique_ptr<PagedFile>(
        new Paged(*this, lifetime == PagedLifetime::kept ? path : std::string()));
  }
  Result<std::string> resolve_links(const std::string& path) override { return path; }
  Status replace(const std::string& from, const std::string& to) override {
    auto it = files.find(from);
    if (it == files.end()) return Status::error(ENOENT);
    if (directories.count(to) != 0) return Status::error(EISDIR);
    std::string bytes = std::move(it->second);
    files.erase(it);
    files[to] = std::move(bytes);
    devices.erase(to);
    return Status::ok();
  }
  Result<Replacement> replace_held(const std::string& from, const std::string& to,
                                   ReadableFile& held, std::uint64_t length) override {
    auto it = files.find(to);
    Result<FileIdentity> identity = held.identity();
    if (it == files.end() || !identity || !(*identity == identity_of(to)) ||
        it->second.size() != length) {
      return Replacement::changed;
    }
    if (Status s = replace(from, to); !s) return s;
    return Replacement::held_still_open;
  }
  Status remove(const std::string& path) override {
    if (files.erase(path) == 0) return Status::error(ENOENT);
    devices.erase(path);
    return Status::ok();
  }
  Status sync_directory_of(const std::string&) override { return Status::ok(); }

  WritableFile& standard_output() override { return out; }
  WritableFile& standard_error() override { return err; }

  std::optional<std::string> variable(const char* name) override {
    auto it = variables.find(name);
    if (it == variables.end()) return std::nullopt;
    return it->second;
  }
  std::string program_path(const char*) override { return program; }
  std::optional<std::uint64_t> available_memory() override { return memory; }
  CalendarDate local_date() override { return today; }
  void install_critical_error_handler() override { critical_error_handler_installed = true; }

  // The identity that stat() and the files opened under path give.
  static FileIdentity identity_of(const std::string& path) {
    return {1, std::hash<std::string>()(path)};
  }

 private:
  // The bytes under path; none once the name is gone.
  const std::string& bytes_of(const std::string& path) const {
    static const std::string none;
    auto it = files.find(path);
    return it != files.end() ? it->second : none;
  }

  // A file can be made where its directory exists and no directory has its name.
  Status can_create(const std::string& path) const {
    if (directories.count(path) != 0) return Status::error(EISDIR);
    std::size_t end = path.size();
    while (end > 0 && !is_path_separator(path[end - 1])) --end;
    if (end <= 1) return Status::ok();  // the current directory or the root
    if (directories.count(path.substr(0, end - 1)) == 0) return Status::error(ENOENT);
    return Status::ok();
  }

  class Reader final : public ReadableFile {
   public:
    Reader(MemEnv& env, std::string path) : env_(env), path_(std::move(path)) {}
    Result<std::size_t> read(void* buffer, std::size_t n) override {
      if (closed_) return Status::error(EBADF);
      if (++env_.reads == env_.fail_read) return Status::error(EIO);
      const std::string& bytes = env_.bytes_of(path_);
      if (at_ >= bytes.size()) return std::size_t{0};
      n = std::min({n, env_.read_chunk, bytes.size() - at_});
      std::memcpy(buffer, bytes.data() + at_, n);
      at_ += n;
      return n;
    }
    Result<std::uint64_t> length() override {
      if (closed_) return Status::error(EBADF);
      return static_cast<std::uint64_t>(env_.bytes_of(path_).size());
    }
    Result<FileIdentity> identity() override {
      if (closed_) return Status::error(EBADF);
      return identity_of(path_);
    }
    Status lock() override { return closed_ ? Status::error(EBADF) : Status::ok(); }
    void close() override { closed_ = true; }
    Status seek(std::uint64_t offset) override {
      if (closed_) return Status::error(EBADF);
      at_ = static_cast<std::size_t>(offset);
      return Status::ok();
    }
    // The bytes as they are when asked for: a file cut meanwhile has none
    // past its end.
    Result<std::unique_ptr<FileView>> view(std::uint64_t, ViewReads) override {
      if (closed_) return Status::error(EBADF);
      return std::unique_ptr<FileView>(new View(env_, path_));
    }

   private:
    class View final : public FileView {
     public:
      View(MemEnv& env, std::string path) : env_(env), path_(std::move(path)) {}
      const std::uint8_t* bytes(std::uint64_t offset, std::size_t n, std::uint8_t*) override {
        const std::string& bytes = env_.bytes_of(path_);
        if (offset + n > bytes.size()) {
          failed_ = true;
          return nullptr;
        }
        return reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset;
      }
      Status status() override { return failed_ ? Status::error(EIO) : Status::ok(); }

     private:
      MemEnv& env_;
      std::string path_;
      std::atomic<bool> failed_{false};
    };

    MemEnv& env_;
    std::string path_;
    std::size_t at_ = 0;
    bool closed_ = false;
  };

  class Writer final : public NewFile {
   public:
    Writer(MemEnv& env, std::string path) : env_(env), path_(std::move(path)) {}
    Status write(const void* data, std::size_t n) override {
      if (++env_.writes == env_.fail_write) return Status::error(ENOSPC);
      if (auto it = env_.files.find(path_); it != env_.files.end()) {
        it->second.append(static_cast<const char*>(data), n);
      }
      return Status::ok();
    }
    Status sync() override { return Status::ok(); }
    Status close() override { return Status::ok(); }
    Result<FileIdentity> identity() override { return identity_of(path_); }
    Status truncate() override {
      if (auto it = env_.files.find(path_);
          it != env_.files.end() && env_.devices.count(path_) == 0) {
        it->second.clear();
      }
      return Status::ok();
    }
    Status lock() override { return Status::ok(); }
    Status take_access(const FileAccess&) override { return Status::ok(); }

   private:
    MemEnv& env_;
    std::string path_;
  };

  // Without a name (removed at close) the bytes live in the object alone.
  class Paged final : public PagedFile {
   public:
    Paged(MemEnv& env, std::string path) : env_(env), path_(std::move(path)) {}
    Status read_at(std::uint64_t offset, void* buffer, std::size_t n) override {
      const std::string& bytes = content();
      if (offset > bytes.size() || bytes.size() - offset < n) return Status::error(EIO);
      std::memcpy(buffer, bytes.data() + offset, n);
      return Status::ok();
    }
    Status write_at(std::uint64_t offset, const void* data, std::size_t n) override {
      std::string& bytes = content();
      const auto at = static_cast<std::size_t>(offset);
      if (bytes.size() < at + n) bytes.resize(at + n);
      std::memcpy(bytes.data() + at, data, n);
      return Status::ok();
    }
    Status sync() override { return Status::ok(); }
    Status close() override { return Status::ok(); }

   private:
    std::string& content() {
      if (path_.empty()) return unnamed_;
      auto it = env_.files.find(path_);
      return it != env_.files.end() ? it->second : unnamed_;
    }

    MemEnv& env_;
    std::string path_;
    std::string unnamed_;
  };
};

}  // namespace orven::testing
