// Test double for the unit tests of orvenplt: a file system in memory
// behind the Env interface (as leveldb's tests replace their Env), whose
// next write, sync, close, rename or read can be made to fail like a disk
// that breaks at that moment. Nothing touches the real disk, so these
// tests run in every build, the Windows one under Wine too.
#pragma once

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/env.h"
#include "platform/env_wrapper.h"

namespace orven::testing {

class MemoryFiles final : public EnvWrapper {
 public:
  MemoryFiles() : EnvWrapper(Env::system()) {}

  // Regular files by path, and paths that are devices or directories.
  std::map<std::string, std::string> files;
  std::set<std::string> devices;  // written to, content kept in files
  std::set<std::string> directories;

  // The write numbered fail_write (1 for the first, counted over all files)
  // fails with ENOSPC; likewise the other operations, with EIO.
  int fail_write = 0;
  bool fail_sync = false;
  bool fail_close = false;
  bool fail_replace = false;
  int fail_read = 0;

  int writes = 0;
  int reads = 0;
  std::string err;  // standard error
  CalendarDate today{17, 8, 1997};
  std::optional<std::string> orven;
  std::string program = "/opt/orven/orvenplt";

  bool exists(const std::string& path) override {
    return files.count(path) != 0 || directories.count(path) != 0;
  }
  Result<FileInfo> stat(const std::string& path) override {
    FileInfo info;
    if (directories.count(path) != 0) {
      info.is_directory = true;
    } else if (files.count(path) != 0) {
      info.is_regular = devices.count(path) == 0;
      info.size = files[path].size();
    } else {
      return Status::error(ENOENT);
    }
    info.identity = {1, std::hash<std::string>()(path)};
    return info;
  }
  Result<std::unique_ptr<ReadableFile>> open_read(const std::string& path, Sharing) override {
    if (directories.count(path) != 0) return Status::error(EISDIR);
    auto it = files.find(path);
    if (it == files.end()) return Status::error(ENOENT);
    return std::unique_ptr<ReadableFile>(new Reader(*this, path));
  }
  Result<std::unique_ptr<WritableFile>> create_write(const std::string& path, FileMode) override {
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && directories.count(path.substr(0, slash)) == 0) {
      return Status::error(ENOENT);
    }
    if (directories.count(path) != 0) return Status::error(EISDIR);
    files[path].clear();
    return std::unique_ptr<WritableFile>(new Writer(*this, path));
  }
  Result<std::unique_ptr<NewFile>> create_new(const std::string& path, FileMode mode,
                                              NewFilePermissions) override {
    if (files.count(path) != 0 || directories.count(path) != 0) return Status::error(EEXIST);
    Result<std::unique_ptr<WritableFile>> created = create_write(path, mode);
    if (!created) return created.status();
    return std::unique_ptr<NewFile>(new Writer(*this, path));
  }
  Status replace(const std::string& from, const std::string& to) override {
    if (fail_replace) return Status::error(EIO);
    auto it = files.find(from);
    if (it == files.end()) return Status::error(ENOENT);
    files[to] = std::move(it->second);
    files.erase(from);
    return Status::ok();
  }
  Status remove(const std::string& path) override {
    return files.erase(path) != 0 ? Status::ok() : Status::error(ENOENT);
  }
  WritableFile& standard_error() override { return err_file_; }
  std::optional<std::string> variable(const char* name) override {
    return std::string(name) == "ORVEN" ? orven : std::nullopt;
  }
  std::string program_path(const char*) override { return program; }
  CalendarDate local_date() override { return today; }

 private:
  class Reader final : public ReadableFile {
   public:
    Reader(MemoryFiles& fs, std::string path) : fs_(fs), path_(std::move(path)) {}
    Result<std::size_t> read(void* buffer, std::size_t n) override {
      if (++fs_.reads == fs_.fail_read) return Status::error(EIO);
      const std::string& bytes = fs_.files[path_];
      n = std::min(n, bytes.size() - at_);
      std::memcpy(buffer, bytes.data() + at_, n);
      at_ += n;
      return n;
    }
    Result<std::uint64_t> length() override {
      return static_cast<std::uint64_t>(fs_.files[path_].size());
    }
    Result<FileIdentity> identity() override {
      return FileIdentity{1, std::hash<std::string>()(path_)};
    }
    Status lock() override { return Status::ok(); }
    void close() override {}

   private:
    MemoryFiles& fs_;
    std::string path_;
    std::size_t at_ = 0;
  };

  class Writer final : public NewFile {
   public:
    Writer(MemoryFiles& fs, std::string path) : fs_(fs), path_(std::move(path)) {}
    Status write(const void* data, std::size_t n) override {
      if (++fs_.writes == fs_.fail_write) return Status::error(ENOSPC);
      fs_.files[path_].append(static_cast<const char*>(data), n);
      return Status::ok();
    }
    Status sync() override { return fs_.fail_sync ? Status::error(EIO) : Status::ok(); }
    Status close() override { return fs_.fail_close ? Status::error(EIO) : Status::ok(); }
    Result<FileIdentity> identity() override { return Status::error(EBADF); }
    Status lock() override { return Status::ok(); }
    Status take_access(const FileAccess&) override { return Status::ok(); }

   private:
    MemoryFiles& fs_;
    std::string path_;
  };

  class ErrorText final : public WritableFile {
   public:
    explicit ErrorText(std::string& text) : text_(text) {}
    Status write(const void* data, std::size_t n) override {
      text_.append(static_cast<const char*>(data), n);
      return Status::ok();
    }
    Status sync() override { return Status::ok(); }
    Status close() override { return Status::ok(); }
    Result<FileIdentity> identity() override { return Status::error(EBADF); }

   private:
    std::string& text_;
  };

  ErrorText err_file_{err};
};

// Collects what a ReportStream writes.
class TextSink final : public WritableFile {
 public:
  Status write(const void* data, std::size_t n) override {
    text.append(static_cast<const char*>(data), n);
    return Status::ok();
  }
  Status sync() override { return Status::ok(); }
  Status close() override { return Status::ok(); }
  Result<FileIdentity> identity() override { return Status::error(EBADF); }
  std::string text;
};

}  // namespace orven::testing
