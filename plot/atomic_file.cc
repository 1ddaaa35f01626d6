#include "plot/atomic_file.h"

#include <cerrno>

#include "common/stat_file_search.h"

namespace orven {

AtomicFile::AtomicFile(Env& env, std::string target) : env_(env), target_(std::move(target)) {}

AtomicFile::~AtomicFile() {
  discard();
}

Result<FileInfo> AtomicFile::target_itself() {
  // With its trailing separator: the directory's names are joined to it
  // as they are, whatever separator the target was written with.
  const std::string directory = directory_part(target_);
  Result<std::unique_ptr<Directory>> opened = env_.open_directory(directory);
  if (!opened) return opened.status();
  return (*opened)->stat(target_.substr(directory.size()));
}

Status AtomicFile::open(ReadableFile* stat_file) {
  const Result<FileInfo> itself = target_itself();
  if (itself && itself->is_directory) return Status::error(EISDIR);
  // A link to a directory fails with EISDIR as it is opened.
  if (itself && (itself->is_link || !itself->is_regular)) return open_directly(stat_file);
  return create_temporary();
}

Status AtomicFile::open_directly(ReadableFile* stat_file) {
  done_ = true;  // nothing is created beside the target
  Result<std::unique_ptr<WritableFile>> file = env_.open_write(target_, FileMode::binary);
  if (!file) return file.status();
  if (stat_file != nullptr && orven::is_stat_file(**file, *stat_file)) {
    is_stat_file_ = true;
    return Status::error(EEXIST);
  }
  if (const Status cut = (*file)->truncate(); !cut) return cut;
  file_ = std::move(*file);
  stream_.attach(*file_);
  return Status::ok();
}

Status AtomicFile::create_temporary() {
  // A name that nothing has: never written through a link, never someone
  // else's file, and two runs for one target do not share a temporary.
  Status created = Status::error(EEXIST);
  for (int variant = 0; variant <= TEMPORARY_VARIANTS && created.number() == EEXIST; ++variant) {
    temporary_ =
        target_ + (variant == 0 ? std::string() : "." + std::to_string(variant)) + TEMPORARY_SUFFIX;
    Result<std::unique_ptr<NewFile>> file = create_removed_on_signal(
        env_, temporary_, FileMode::binary, NewFilePermissions::usual, removal_);
    created = file.status();
    if (file) file_ = std::move(*file);
  }
  if (!created) {
    temporary_.clear();
    done_ = true;
    return created;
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
  // A signal between the rename and the disarming would remove the target.
  const SignalsHeld held;
  const Status replaced = env_.replace(temporary_, target_);
  if (replaced) {
    removal_.reset();
    done_ = true;
  }
  return replaced;
}

void AtomicFile::discard() {
  if (file_) {
    (void)stream_.close();
    (void)file_->close();
    file_.reset();
  }
  // Removed and disarmed together: a signal in between would remove the
  // name again, by then perhaps another run's temporary.
  const SignalsHeld held;
  if (!done_ && !temporary_.empty()) (void)env_.remove(temporary_);
  removal_.reset();
  done_ = true;
}

}  // namespace orven
