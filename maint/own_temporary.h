// A file that this run made in the statistics file's directory (the work
// file, the saved damaged end) and that is of use to nobody unless it is
// kept: it is removed at the end of its scope, on every way out, and by a
// signal that ends the program meanwhile. keep() lets it stay; a rename
// that makes it permanent is done with the signals held (SignalsHeld),
// keep() inside, so that a signal cannot remove it once it is in place.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/env.h"

namespace orven {

class OwnTemporary {
 public:
  explicit OwnTemporary(Directory& directory) : directory_(directory) {}
  // Removed and disarmed together: a signal in between would remove the
  // name again, by then perhaps another run's work file.
  ~OwnTemporary() {
    const SignalsHeld held;
    if (name_) static_cast<void>(directory_.remove(*name_));
    on_signal_.reset();
  }
  OwnTemporary(const OwnTemporary&) = delete;
  OwnTemporary& operator=(const OwnTemporary&) = delete;

  // Creates name as Directory::create_new() does; from then on the name is
  // ours to remove (create_removed_on_signal()).
  Result<std::unique_ptr<NewFile>> create(const std::string& name, FileMode mode,
                                          NewFilePermissions permissions) {
    Result<std::unique_ptr<NewFile>> created =
        create_removed_on_signal(directory_, name, mode, permissions, on_signal_);
    if (created) name_ = name;
    return created;
  }
  void keep() {
    name_.reset();
    if (on_signal_) on_signal_->disarm();
  }

 private:
  Directory& directory_;
  std::optional<std::string> name_;
  std::unique_ptr<SignalRemoval> on_signal_;
};

}  // namespace orven
