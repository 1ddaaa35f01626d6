// An Env that forwards every call to another one: the base of test Envs
// that change a few operations (fail the Nth write, fix the clock) and
// leave the rest to the real system.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/env.h"

namespace orven {

// Keeps no state but a reference to the target, and hands arguments, results and error statuses
// through unchanged. A derived class overrides the operations it changes and inherits the rest.
// Calls the target makes to its own methods run the target's versions, not those overrides. Files
// come back as the target made them, so their reads and writes bypass this class unless an
// override of the opening method wraps them.
class EnvWrapper : public Env {
 public:
  // The target is borrowed, so it must outlive this object.
  explicit EnvWrapper(Env& target) : target_(target) {}

  bool exists(const std::string& path) override { return target_.exists(path); }
  bool can_enter_directory(const std::string& path) override {
    return target_.can_enter_directory(path);
  }
  Result<FileInfo> stat(const std::string& path) override { return target_.stat(path); }
  Result<std::unique_ptr<ReadableFile>> open_read(const std::string& path,
                                                  Sharing sharing) override {
    return target_.open_read(path, sharing);
  }
  Result<std::unique_ptr<WritableFile>> open_write(const std::string& path,
                                                   FileMode mode) override {
    return target_.open_write(path, mode);
  }
  // If an override wraps files, take_attributes() in file-posix.cc copies nothing from a
  // ReadableFile that isn't its own type, yet still returns ok.
  Result<std::unique_ptr<NewFile>> create_new(const std::string& path, FileMode mode,
                                              NewFilePermissions permissions) override {
    return target_.create_new(path, mode, permissions);
  }
  Result<std::unique_ptr<PagedFile>> create_paged(const std::string& path,
                                                  PagedLifetime lifetime) override {
    return target_.create_paged(path, lifetime);
  }
  Result<std::string> resolve_links(const std::string& path) override {
    return target_.resolve_links(path);
  }
  // Independent of replace_held(): a test that fails every replacement must override both.
  Status replace(const std::string& from, const std::string& to) override {
    return target_.replace(from, to);
  }
  // A wrapped held must still report the real file's identity(): replace_held_at() in
  // file-posix.cc compares it, and the length, with what the name to has. With length 100 and a
  // file of 120 bytes there, it returns Replacement::changed and renames nothing.
  Result<Replacement> replace_held(const std::string& from, const std::string& to,
                                   ReadableFile& held, std::uint64_t length) override {
    return target_.replace_held(from, to, held, length);
  }
  Status remove(const std::string& path) override { return target_.remove(path); }
  Status sync_directory_of(const std::string& path) override {
    return target_.sync_directory_of(path);
  }
  std::unique_ptr<SignalRemoval> remove_on_signal(const std::string& path) override {
    return target_.remove_on_signal(path);
  }
  // A reference to the target's own stream, so it's the caller's to use but not to own.
  WritableFile& standard_output() override { return target_.standard_output(); }
  WritableFile& standard_error() override { return target_.standard_error(); }
  std::optional<std::string> variable(const char* name) override { return target_.variable(name); }
  std::string program_path(const char* argv0) override { return target_.program_path(argv0); }
  std::optional<std::uint64_t> available_memory() override { return target_.available_memory(); }
  CalendarDate local_date() override { return target_.local_date(); }
  void install_critical_error_handler() override { target_.install_critical_error_handler(); }

 private:
  // Being a reference, it's never null and can't be pointed at another Env later.
  Env& target_;
};

}  // namespace orven
