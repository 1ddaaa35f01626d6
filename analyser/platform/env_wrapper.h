// An Env that forwards every call to another one: the base of test Envs
// that change a few operations (fail the Nth write, fix the clock) and
// leave the rest to the real system.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "analyser/platform/env.h"

namespace orven {

// A derived class overrides the operations it changes and calls the EnvWrapper version to reach
// the real one. Calls the target makes on itself stay in the target and do not come back to such
// overrides. A virtual function added to Env needs a forwarder here too: if Env gives it a default
// body, that body would run instead of the target's.
class EnvWrapper : public Env {
 public:
  // Keeps a reference and does not own the target, which has to outlive the wrapper.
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
  // The file returned is the target's own, so later writes do not pass through the wrapper. To
  // fail the Nth write, an override has to return a WritableFile of its own around this one; the
  // same goes for open_read() and create_paged().
  Result<std::unique_ptr<WritableFile>> create_write(const std::string& path,
                                                     FileMode mode) override {
    return target_.create_write(path, mode);
  }
  Result<std::unique_ptr<PagedFile>> create_paged(const std::string& path) override {
    return target_.create_paged(path);
  }
  Status replace(const std::string& from, const std::string& to) override {
    return target_.replace(from, to);
  }
  Status remove(const std::string& path) override { return target_.remove(path); }
  Status sync_directory_of(const std::string& path) override {
    return target_.sync_directory_of(path);
  }
  Status copy_permissions(const std::string& from, const std::string& to) override {
    return target_.copy_permissions(from, to);
  }
  // Hands out the target's stream itself: what is written to it bypasses the wrapper as well.
  WritableFile& standard_output() override { return target_.standard_output(); }
  WritableFile& standard_error() override { return target_.standard_error(); }
  std::optional<std::string> variable(const char* name) override { return target_.variable(name); }
  std::string program_path(const char* argv0) override { return target_.program_path(argv0); }
  std::optional<std::uint64_t> available_memory() override { return target_.available_memory(); }
  CalendarDate local_date() override { return target_.local_date(); }
  void install_critical_error_handler() override { target_.install_critical_error_handler(); }

 private:
  Env& target_;
};

}  // namespace orven
