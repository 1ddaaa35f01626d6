// Test doubles for the unit tests of the analyser: files in memory that can
// fail on a chosen call, and an Env that forwards to another one except for
// what a test replaces (as leveldb's EnvWrapper does).
#pragma once

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/env.h"
#include "platform/env_wrapper.h"
#include "analyser/profile.h"
#include "common/stat_rec.h"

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

// An Env with files in memory: the statistics file and option files are
// given as texts, the console is captured, the clock and the environment
// are fixed, and the report file counts as opened when a test gives one.
class MemoryEnv final : public EnvWrapper {
 public:
  MemoryEnv() : EnvWrapper(Env::system()) {}

  std::map<std::string, std::string> files;  // readable files by path
  int stat_read_fails_at = 0;                // see StringReadable
  std::size_t read_chunk = 1 << 20;
  std::map<std::string, std::string> variables;
  std::string program = "/opt/orven/OrvenStt";
  CalendarDate today{17, 8, 1997};
  StringFile out;
  StringFile err;
  StringFile* report = nullptr;  // what create_write hands out (once)
  bool critical_error_handler_installed = false;

  bool exists(const std::string& path) override { return files.count(path) != 0; }
  Result<FileInfo> stat(const std::string& path) override {
    if (files.count(path) == 0) return Status::error(ENOENT);
    FileInfo info;
    info.is_regular = true;
    info.identity = identity_of(path);
    return info;
  }
  Result<std::unique_ptr<ReadableFile>> open_read(const std::string& path, Sharing) override {
    auto it = files.find(path);
    if (it == files.end()) return Status::error(ENOENT);
    return std::unique_ptr<ReadableFile>(
        new StringReadable(it->second, read_chunk, stat_read_fails_at, identity_of(path)));
  }
  Result<std::unique_ptr<WritableFile>> create_write(const std::string&, FileMode) override {
    if (report == nullptr) return Status::error(ENOENT);
    return std::unique_ptr<WritableFile>(new ForwardFile(*std::exchange(report, nullptr)));
  }
  WritableFile& standard_output() override { return out; }
  WritableFile& standard_error() override { return err; }
  std::optional<std::string> variable(const char* name) override {
    auto it = variables.find(name);
    if (it == variables.end()) return std::nullopt;
    return it->second;
  }
  std::string program_path(const char*) override { return program; }
  CalendarDate local_date() override { return today; }
  void install_critical_error_handler() override { critical_error_handler_installed = true; }

 private:
  static FileIdentity identity_of(const std::string& path) {
    return {7, std::hash<std::string>()(path)};
  }
};

inline Profile test_profile(int setting_bits = 32) {
  Profile p;
  p.banner = "banner";
  p.setting_bits = setting_bits;
  p.max_path = setting_bits == 16 ? 79 : 259;
  p.sharing = Sharing::deny_none;
  p.handles_critical_errors = setting_bits == 16;
  return p;
}

// A record built from its fields; tags and names are NUL-padded.
inline stat_rec make_record(node_addr uplink, rec_date received, std::uint32_t size,
                            std::string_view file_name, std::string_view areatag) {
  stat_rec rec;
  rec.uplink = uplink;
  rec.received = received;
  rec.size = size;
  std::memcpy(rec.file_name.data(), file_name.data(), std::min(file_name.size(), FILE_NAME_SIZE));
  std::memcpy(rec.areatag.data(), areatag.data(), std::min(areatag.size(), AREATAG_SIZE));
  return rec;
}

}  // namespace orven::testing
