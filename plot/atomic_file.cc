#include "plot/atomic_file.h"

#include <cerrno>

namespace orven {

AtomicFile::AtomicFile(Env& env, std::string target) : env_(env), target_(std::move(target)) {}

AtomicFile::~AtomicFile() {
  discard();
}

Status AtomicFile::open() {
  Result<FileInfo> info = env_.stat(target_);
  if (info && info->is_directory) return Status::error(EISDIR);
  if (info && !info->is_regular) {
    Result<std::unique_ptr<WritableFile>> file = env_.create_write(target_, FileMode::binary);
    if (!file) {
      done_ = true;  // nothing was created
      return file.status();
    }
    file_ = std::move(*file);
  } else {
    // A name that nothing has: never written through a link, never someone
    // else's file, and two runs for one target do not share a temporary.
    Status created = Status::error(EEXIST);
    for (int variant = 0; variant <= TEMPORARY_VARIANTS && created.number() == EEXIST; ++variant) {
      temporary_ = target_ + (variant == 0 ? std::string() : "." + std::to_string(variant)) +
                   TEMPORARY_SUFFIX;
      Result<std::unique_ptr<NewFile>> file =
          env_.create_new(temporary_, FileMode::binary, NewFilePermissions::usual);
      created = file.status();
      if (file) file_ = std::move(*file);
    }
    if (!created) {
      temporary_.clear();
      done_ = true;
      return created;
    }
  }
  stream_.attach(*file_);
  return Status::ok();
}

Status AtomicFile::finish() {
  if (!file_) return Status::error(EBADF);
  Status status = stream_.close();
  // Data that a crash could lose after the rename is no better than a
  // truncated file: sync before the name changes.
  if (status && !temporary_.empty()) status = file_->sync();
  const Status closed = file_->close();
  if (status) status = closed;
  file_.reset();
  finished_ = status.is_ok();
  return status;
}

Status AtomicFile::commit() {
  if (!finished_) return Status::error(EBADF);
  if (temporary_.empty()) {
    done_ = true;
    return Status::ok();
  }
  const Status replaced = env_.replace(temporary_, target_);
  if (replaced) done_ = true;
  return replaced;
}

void AtomicFile::discard() {
  if (file_) {
    (void)stream_.close();
    (void)file_->close();
    file_.reset();
  }
  if (!done_ && !temporary_.empty()) (void)env_.remove(temporary_);
  done_ = true;
}

}  // namespace orven
