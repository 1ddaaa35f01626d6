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
  const bool direct = info && !info->is_regular;
  temporary_ = direct ? std::string() : target_ + TEMPORARY_SUFFIX;
  Result<std::unique_ptr<WritableFile>> file =
      env_.create_write(direct ? target_ : temporary_, FileMode::binary);
  if (!file) {
    done_ = true;  // nothing was created
    return file.status();
  }
  file_ = std::move(*file);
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
