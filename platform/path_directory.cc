// The default Directory of an Env: its names joined to its path and handed
// to the Env's calls by name. The in-memory and wrapping Envs of the tests
// use it, and so does any system without directory descriptors.
#include <cerrno>
#include <memory>
#include <string>

#include "platform/env.h"

namespace orven {

namespace {

class NoSignalRemoval final : public SignalRemoval {
 public:
  void disarm() override {}
};

class PathDirectory final : public Directory {
 public:
  PathDirectory(Env& env, std::string path) : env_(env), prefix_(std::move(path)) {
    if (!prefix_.empty() && !is_path_separator(prefix_.back())) prefix_ += path_separator();
  }

  Result<FileInfo> stat(const std::string& name) override { return env_.stat(path(name)); }
  Result<std::unique_ptr<ReadableFile>> open_read(const std::string& name,
                                                  Sharing sharing) override {
    return env_.open_read(path(name), sharing);
  }
  Result<std::unique_ptr<NewFile>> create_new(const std::string& name, FileMode mode,
                                              NewFilePermissions permissions) override {
    return env_.create_new(path(name), mode, permissions);
  }
  Result<Replacement> replace_held(const std::string& from, WritableFile& work,
                                   const std::string& to, ReadableFile& held,
                                   std::uint64_t length) override {
    const Result<FileInfo> named = env_.stat(path(from));
    const Result<FileIdentity> own = work.identity();
    if (named && own && !(named->identity == own.value())) return Replacement::changed;
    return env_.replace_held(path(from), path(to), held, length);
  }
  Status remove(const std::string& name) override { return env_.remove(path(name)); }
  Status sync() override { return env_.sync_directory_of(path("")); }
  std::unique_ptr<SignalRemoval> remove_on_signal(const std::string& name) override {
    return env_.remove_on_signal(path(name));
  }

 private:
  std::string path(const std::string& name) const { return prefix_ + name; }

  Env& env_;
  std::string prefix_;
};

}  // namespace

Result<std::unique_ptr<Directory>> Env::open_directory(const std::string& path) {
  // "dir/" is the directory "dir"; a root ("/" or "C:\") keeps its separator.
  std::string checked = path;
  if (checked.size() > 1 && is_path_separator(checked.back()) &&
      checked[checked.size() - 2] != ':') {
    checked.pop_back();
  }
  if (!checked.empty() && !can_enter_directory(checked)) {
    const Result<FileInfo> info = stat(checked);
    if (!info) return info.status();
    return Status::error(info->is_directory ? EACCES : ENOTDIR);
  }
  return std::unique_ptr<Directory>(new PathDirectory(*this, path));
}

std::unique_ptr<SignalRemoval> Env::remove_on_signal(const std::string&) {
  return std::make_unique<NoSignalRemoval>();
}

}  // namespace orven
