// An Env that forwards to another one (the real system, or a MemEnv) and
// makes the Nth call of one kind of operation fail, like a disk that breaks
// at that moment (as leveldb's fault-injection Env beside its tests). It can
// also replace the process and clock answers and captures the console. All
// in this header, so that it can be used in every build, as MemEnv can.
#pragma once

#include <array>
#include <cerrno>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/env.h"
#include "platform/env_wrapper.h"

namespace orven::testing {

// The operations that can be made to fail, each counted on its own.
enum class Op {
  open,         // open_read, open_write, create_new, create_paged
  read,         // ReadableFile::read
  write,        // WritableFile::write (not standard output)
  sync,         // WritableFile::sync, PagedFile::sync, sync_directory_of
  close,        // WritableFile::close, PagedFile::close
  lock,         // ReadableFile::lock, NewFile::lock
  access,       // NewFile::take_access, NewFile::take_attributes
  replace,      // Env::replace, Env::replace_held
  remove,       // Env::remove
  paged_read,   // PagedFile::read_at
  paged_write,  // PagedFile::write_at
  console,      // writes to standard output
  count_
};

class FaultEnv : public EnvWrapper {
 public:
  explicit FaultEnv(Env& target = Env::system()) : EnvWrapper(target) {}

  // The nth call (from 1) of op fails with `error`; 0 fails none.
  void fail_nth(Op op, int n, int error = EIO) {
    fail_op_ = op;
    fail_at_ = n;
    fail_error_ = error;
  }
  // Calls of op so far, and whether the planned failure was made.
  int calls(Op op) const { return calls_[static_cast<std::size_t>(op)]; }
  bool injected() const { return injected_; }
  void reset_counts() {
    calls_.fill(0);
    injected_ = false;
  }

  // Answers in place of the wrapped Env's.
  void set_available_memory(std::optional<std::uint64_t> bytes) { memory_ = bytes; }
  void set_variable(const std::string& name, std::optional<std::string> value) {
    variables_[name] = std::move(value);
  }
  void set_program_path(std::string path) { program_path_ = std::move(path); }
  void set_local_date(CalendarDate date) { date_ = date; }

  // What was written to standard output, and to standard error.
  const std::string& console_text() const { return console_.text; }
  const std::string& error_text() const { return error_.text; }

  // Counts a call of op; the error to fail it with, or ok.
  Status hit(Op op) {
    const int n = ++calls_[static_cast<std::size_t>(op)];
    if (op == fail_op_ && n == fail_at_) {
      injected_ = true;
      return Status::error(fail_error_);
    }
    return Status::ok();
  }

  Result<std::unique_ptr<ReadableFile>> open_read(const std::string& path,
                                                  Sharing sharing) override {
    if (Status s = hit(Op::open); !s) return s;
    Result<std::unique_ptr<ReadableFile>> file = EnvWrapper::open_read(path, sharing);
    if (!file) return file.status();
    return std::unique_ptr<ReadableFile>(new Readable(*this, std::move(*file)));
  }
  Result<std::unique_ptr<WritableFile>> open_write(const std::string& path,
                                                   FileMode mode) override {
    if (Status s = hit(Op::open); !s) return s;
    Result<std::unique_ptr<WritableFile>> file = EnvWrapper::open_write(path, mode);
    if (!file) return file.status();
    return std::unique_ptr<WritableFile>(new Writable<WritableFile>(*this, std::move(*file)));
  }
  Result<std::unique_ptr<NewFile>> create_new(const std::string& path, FileMode mode,
                                              NewFilePermissions permissions) override {
    if (Status s = hit(Op::open); !s) return s;
    Result<std::unique_ptr<NewFile>> file = EnvWrapper::create_new(path, mode, permissions);
    if (!file) return file.status();
    return std::unique_ptr<NewFile>(new New(*this, std::move(*file)));
  }
  Result<std::unique_ptr<PagedFile>> create_paged(const std::string& path,
                                                  PagedLifetime lifetime) override {
    if (Status s = hit(Op::open); !s) return s;
    Result<std::unique_ptr<PagedFile>> file = EnvWrapper::create_paged(path, lifetime);
    if (!file) return file.status();
    return std::unique_ptr<PagedFile>(new Paged(*this, std::move(*file)));
  }
  Status replace(const std::string& from, const std::string& to) override {
    if (Status s = hit(Op::replace); !s) return s;
    return EnvWrapper::replace(from, to);
  }
  Result<Replacement> replace_held(const std::string& from, const std::string& to,
                                   ReadableFile& held, std::uint64_t length) override {
    if (Status s = hit(Op::replace); !s) return s;
    // The wrapped Env's own files are what it can check and close.
    auto* ours = dynamic_cast<Readable*>(&held);
    return EnvWrapper::replace_held(from, to, ours != nullptr ? ours->target() : held, length);
  }
  Status remove(const std::string& path) override {
    if (Status s = hit(Op::remove); !s) return s;
    return EnvWrapper::remove(path);
  }
  Status sync_directory_of(const std::string& path) override {
    if (Status s = hit(Op::sync); !s) return s;
    return EnvWrapper::sync_directory_of(path);
  }
  WritableFile& standard_output() override { return console_; }
  WritableFile& standard_error() override { return error_; }
  std::optional<std::string> variable(const char* name) override {
    if (auto it = variables_.find(name); it != variables_.end()) return it->second;
    return EnvWrapper::variable(name);
  }
  std::string program_path(const char* argv0) override {
    return program_path_ ? *program_path_ : EnvWrapper::program_path(argv0);
  }
  std::optional<std::uint64_t> available_memory() override {
    return memory_ ? *memory_ : EnvWrapper::available_memory();
  }
  CalendarDate local_date() override { return date_ ? *date_ : EnvWrapper::local_date(); }

 private:
  class Readable final : public ReadableFile {
   public:
    Readable(FaultEnv& env, std::unique_ptr<ReadableFile> file)
        : env_(env), file_(std::move(file)) {}
    Result<std::size_t> read(void* buffer, std::size_t n) override {
      if (Status s = env_.hit(Op::read); !s) return s;
      return file_->read(buffer, n);
    }
    Result<std::uint64_t> length() override { return file_->length(); }
    Result<FileIdentity> identity() override { return file_->identity(); }
    bool is_regular() const override { return file_->is_regular(); }
    Status seek(std::uint64_t offset) override { return file_->seek(offset); }
    // No reopen(): the Nth read stays the Nth, on one thread.
    Result<std::unique_ptr<FileView>> view(std::uint64_t length, ViewReads reads) override {
      return file_->view(length, reads);
    }
    Status lock() override {
      if (Status s = env_.hit(Op::lock); !s) return s;
      return file_->lock();
    }
    void close() override { file_->close(); }
    ReadableFile& target() { return *file_; }

   private:
    FaultEnv& env_;
    std::unique_ptr<ReadableFile> file_;
  };

  // Writes, syncs and closes of a WritableFile or a NewFile.
  template <class File>
  class Writable : public File {
   public:
    Writable(FaultEnv& env, std::unique_ptr<File> file) : env_(env), file_(std::move(file)) {}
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
      return s ? closed : s;
    }
    Result<FileIdentity> identity() override { return file_->identity(); }
    Status truncate() override { return file_->truncate(); }

   protected:
    FaultEnv& env_;
    std::unique_ptr<File> file_;
  };

  class New final : public Writable<NewFile> {
   public:
    using Writable<NewFile>::Writable;
    Status lock() override {
      if (Status s = env_.hit(Op::lock); !s) return s;
      return file_->lock();
    }
    Status take_access(const FileAccess& access) override {
      if (Status s = env_.hit(Op::access); !s) return s;
      return file_->take_access(access);
    }
    // The wrapped Env's own files are what it can copy from.
    Status take_attributes(ReadableFile& from) override {
      if (Status s = env_.hit(Op::access); !s) return s;
      auto* ours = dynamic_cast<Readable*>(&from);
      return file_->take_attributes(ours != nullptr ? ours->target() : from);
    }
  };

  class Paged final : public PagedFile {
   public:
    Paged(FaultEnv& env, std::unique_ptr<PagedFile> file) : env_(env), file_(std::move(file)) {}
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

  // Standard output counts its writes as Op::console; standard error, the
  // last resort, never fails.
  class CapturedOutput final : public WritableFile {
   public:
    explicit CapturedOutput(FaultEnv* env) : env_(env) {}
    Status write(const void* data, std::size_t n) override {
      if (env_ != nullptr) {
        if (Status s = env_->hit(Op::console); !s) return s;
      }
      text.append(static_cast<const char*>(data), n);
      return Status::ok();
    }
    Status sync() override { return Status::ok(); }
    Status close() override { return Status::ok(); }
    Result<FileIdentity> identity() override { return Status::error(EBADF); }
    std::string text;

   private:
    FaultEnv* env_;
  };

  std::array<int, static_cast<std::size_t>(Op::count_)> calls_{};
  Op fail_op_ = Op::open;
  int fail_at_ = 0;
  int fail_error_ = EIO;
  bool injected_ = false;
  std::optional<std::optional<std::uint64_t>> memory_;
  std::map<std::string, std::optional<std::string>> variables_;
  std::optional<std::string> program_path_;
  std::optional<CalendarDate> date_;
  CapturedOutput console_{this};
  CapturedOutput error_{nullptr};
};

}  // namespace orven::testing
