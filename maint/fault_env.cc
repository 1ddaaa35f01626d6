/*
 * Wraps another Env so that a test can make one chosen call fail. Each counted operation passes
 * through hit() first, and only if that returns ok does the real call follow, except for close,
 * which goes ahead regardless. Files opened here are wrapped in turn and report to the same
 * counters, so a count runs across all files of the environment. The wrappers hold a plain
 * reference to the FaultEnv, which must therefore outlive them. Date, memory, program path and
 * variables can be replaced by fixed values as well.
 */
#include "maint/fault_env.h"

namespace orven::testing {

namespace {

// Reads and locks can be made to fail; length, identity and close go straight to the real file and
// are not counted.
class FaultReadable final : public ReadableFile {
 public:
  FaultReadable(FaultEnv& env, std::unique_ptr<ReadableFile> file)
      : env_(env), file_(std::move(file)) {}
  Result<std::size_t> read(void* buffer, std::size_t n) override {
    // Asked before the real read, so an injected failure leaves the buffer and the file position
    // untouched.
    if (Status s = env_.hit(Op::read); !s) return s;
    return file_->read(buffer, n);
  }
  Result<std::uint64_t> length() override { return file_->length(); }
  Result<FileIdentity> identity() override { return file_->identity(); }
  Status lock() override {
    if (Status s = env_.hit(Op::lock); !s) return s;
    return file_->lock();
  }
  void close() override { file_->close(); }
  // The file underneath, for the Env that FaultEnv wraps.
  ReadableFile& target() { return *file_; }

 private:
  FaultEnv& env_;
  std::unique_ptr<ReadableFile> file_;
};

// Owns the real file. An injected write failure writes nothing at all, not a part of the data.
class FaultWritable final : public WritableFile {
 public:
  FaultWritable(FaultEnv& env, std::unique_ptr<WritableFile> file)
      : env_(env), file_(std::move(file)) {}
  Status write(const void* data, std::size_t n) override {
    if (Status s = env_.hit(Op::write); !s) return s;
    return file_->write(data, n);
  }
  Status sync() override {
    if (Status s = env_.hit(Op::sync); !s) return s;
    return file_->sync();
  }
  Status close() override {
    // A failed close still closes, as on POSIX.
    const Status s = env_.hit(Op::close);
    const Status closed = file_->close();
    // The injected failure wins; otherwise the real result of the close is returned.
    return s ? closed : s;
  }
  Result<FileIdentity> identity() override { return file_->identity(); }

 private:
  FaultEnv& env_;
  std::unique_ptr<WritableFile> file_;
};

// Shares the write, sync, close and lock counts with the other wrappers, so the nth write may fall
// on either kind of file. Taking over access rights has a count of its own.
class FaultNew final : public NewFile {
 public:
  FaultNew(FaultEnv& env, std::unique_ptr<NewFile> file) : env_(env), file_(std::move(file)) {}
  Status write(const void* data, std::size_t n) override {
    if (Status s = env_.hit(Op::write); !s) return s;
    return file_->write(data, n);
  }
  Status sync() override {
    if (Status s = env_.hit(Op::sync); !s) return s;
    return file_->sync();
  }
  Status close() override {
    // Counted first, but the real file is closed in either case, so no handle stays open after an
    // injected failure.
    const Status s = env_.hit(Op::close);
    const Status closed = file_->close();
    return s ? closed : s;
  }
  Result<FileIdentity> identity() override { return file_->identity(); }
  Status lock() override {
    if (Status s = env_.hit(Op::lock); !s) return s;
    return file_->lock();
  }
  Status take_access(const FileAccess& access) override {
    if (Status s = env_.hit(Op::access); !s) return s;
    return file_->take_access(access);
  }

 private:
  FaultEnv& env_;
  std::unique_ptr<NewFile> file_;
};

// Reads and writes at an offset have their own counts, apart from the sequential ones, so a test
// can fail the paged file without disturbing the others. Sync and close are counted together with
// those of the other files.
class FaultPaged final : public PagedFile {
 public:
  FaultPaged(FaultEnv& env, std::unique_ptr<PagedFile> file) : env_(env), file_(std::move(file)) {}
  Status read_at(std::uint64_t offset, void* buffer, std::size_t n) override {
    if (Status s = env_.hit(Op::paged_read); !s) return s;
    return file_->read_at(offset, buffer, n);
  }
  Status write_at(std::uint64_t offset, const void* data, std::size_t n) override {
    if (Status s = env_.hit(Op::paged_write); !s) return s;
    return file_->write_at(offset, data, n);
  }
  Status sync() override {
    if (Status s = env_.hit(Op::sync); !s) return s;
    return file_->sync();
  }
  Status close() override {
    const Status s = env_.hit(Op::close);
    const Status closed = file_->close();
    return s ? closed : s;
  }

 private:
  FaultEnv& env_;
  std::unique_ptr<PagedFile> file_;
};

}  // namespace

FaultEnv::FaultEnv(Env& target) : EnvWrapper(target) {}

// The chosen fault itself stays set: counting starts again at 1, so it can strike once more.
void FaultEnv::reset_counts() {
  calls_.fill(0);
  injected_ = false;
}

Status FaultEnv::hit(Op op) {
  // With a fault set for read number 2, the first read gets n = 1 and passes, the second fails,
  // and the third passes again, because the comparison is for equality.
  const int n = ++calls_[static_cast<std::size_t>(op)];
  if (op == fail_op_ && n == fail_at_) {
    injected_ = true;
    return Status::error(fail_error_);
  }
  return Status::ok();
}

// All four ways to open or create a file count as Op::open, so the number to fail depends on the
// order in which the code under test opens them.
Result<std::unique_ptr<ReadableFile>> FaultEnv::open_read(const std::string& path,
                                                          Sharing sharing) {
  if (Status s = hit(Op::open); !s) return s;
  Result<std::unique_ptr<ReadableFile>> file = EnvWrapper::open_read(path, sharing);
  // A real failure is passed on unchanged and does not set injected_.
  if (!file) return file.status();
  return std::unique_ptr<ReadableFile>(new FaultReadable(*this, std::move(file.value())));
}

Result<std::unique_ptr<WritableFile>> FaultEnv::create_write(const std::string& path,
                                                             FileMode mode) {
  if (Status s = hit(Op::open); !s) return s;
  Result<std::unique_ptr<WritableFile>> file = EnvWrapper::create_write(path, mode);
  if (!file) return file.status();
  return std::unique_ptr<WritableFile>(new FaultWritable(*this, std::move(file.value())));
}

Result<std::unique_ptr<NewFile>> FaultEnv::create_new(const std::string& path, FileMode mode,
                                                      NewFilePermissions permissions) {
  // An injected failure comes before the real creation, so no new file appears on the disk.
  if (Status s = hit(Op::open); !s) return s;
  Result<std::unique_ptr<NewFile>> file = EnvWrapper::create_new(path, mode, permissions);
  if (!file) return file.status();
  return std::unique_ptr<NewFile>(new FaultNew(*this, std::move(file.value())));
}

Result<std::unique_ptr<PagedFile>> FaultEnv::create_paged(const std::string& path,
                                                          PagedLifetime lifetime) {
  if (Status s = hit(Op::open); !s) return s;
  Result<std::unique_ptr<PagedFile>> file = EnvWrapper::create_paged(path, lifetime);
  if (!file) return file.status();
  return std::unique_ptr<PagedFile>(new FaultPaged(*this, std::move(file.value())));
}

Status FaultEnv::replace(const std::string& from, const std::string& to) {
  if (Status s = hit(Op::replace); !s) return s;
  return EnvWrapper::replace(from, to);
}

// Counted together with replace(), since both put a file in another's place.
Result<Replacement> FaultEnv::replace_held(const std::string& from, const std::string& to,
                                           ReadableFile& held, std::uint64_t length) {
  if (Status s = hit(Op::replace); !s) return s;
  // The system's files are what the wrapped Env can check and close.
  auto* ours = dynamic_cast<FaultReadable*>(&held);
  // A file that was not wrapped here is handed on as it is.
  return EnvWrapper::replace_held(from, to, ours != nullptr ? ours->target() : held, length);
}

Status FaultEnv::remove(const std::string& path) {
  if (Status s = hit(Op::remove); !s) return s;
  return EnvWrapper::remove(path);
}

// Counts as a sync like those of files: after one file sync, the directory's is number 2.
Status FaultEnv::sync_directory_of(const std::string& path) {
  if (Status s = hit(Op::sync); !s) return s;
  return EnvWrapper::sync_directory_of(path);
}

std::optional<std::string> FaultEnv::variable(const char* name) {
  // A value set by the test hides the real one; other names still reach the wrapped Env.
  if (auto it = variables_.find(name); it != variables_.end()) return it->second;
  return EnvWrapper::variable(name);
}

std::string FaultEnv::program_path(const char* argv0) {
  return program_path_ ? *program_path_ : EnvWrapper::program_path(argv0);
}

std::optional<std::uint64_t> FaultEnv::available_memory() {
  return memory_ ? *memory_ : EnvWrapper::available_memory();
}

CalendarDate FaultEnv::local_date() {
  return date_ ? *date_ : EnvWrapper::local_date();
}

Status FaultEnv::CapturedOutput::write(const void* data, std::size_t n) {
  // Without an environment the output only collects text. With one, console writes are counted
  // apart from file writes, and a failed one adds nothing to the text.
  if (env_ != nullptr) {
    if (Status s = env_->hit(Op::console); !s) return s;
  }
  text.append(static_cast<const char*>(data), n);
  return Status::ok();
}

}  // namespace orven::testing
