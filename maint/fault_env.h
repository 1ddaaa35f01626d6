// Test support: an Env that forwards to another one (the real system), can
// replace the process and clock answers, captures standard output, and makes
// the Nth call of one kind of operation fail, like a disk that breaks at
// that moment.
#pragma once

#include <array>
#include <cerrno>
#include <map>
#include <optional>
#include <string>

#include "platform/env.h"
#include "platform/env_wrapper.h"

namespace orven::testing {

// The operations that can be made to fail, each counted on its own.
enum class Op {
  open,         // open_read, create_write, create_new, create_paged
  read,         // ReadableFile::read
  write,        // WritableFile::write (not standard output)
  sync,         // WritableFile::sync, PagedFile::sync, sync_directory_of
  close,        // WritableFile::close, PagedFile::close
  lock,         // ReadableFile::lock, NewFile::lock
  access,       // NewFile::take_access
  replace,      // Env::replace, Env::replace_held
  remove,       // Env::remove
  paged_read,   // PagedFile::read_at
  paged_write,  // PagedFile::write_at
  console,      // writes to standard output
  count_
};

class FaultEnv : public EnvWrapper {
 public:
  explicit FaultEnv(Env& target = Env::system());

  // The nth call (from 1) of op fails with `error`; 0 fails none.
  void fail_nth(Op op, int n, int error = EIO) {
    fail_op_ = op;
    fail_at_ = n;
    fail_error_ = error;
  }
  // Calls of op so far, and whether the planned failure was made.
  int calls(Op op) const { return calls_[static_cast<std::size_t>(op)]; }
  bool injected() const { return injected_; }
  void reset_counts();

  // Answers in place of the system's.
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
  Status hit(Op op);

  Result<std::unique_ptr<ReadableFile>> open_read(const std::string& path,
                                                  Sharing sharing) override;
  Result<std::unique_ptr<WritableFile>> create_write(const std::string& path,
                                                     FileMode mode) override;
  Result<std::unique_ptr<NewFile>> create_new(const std::string& path, FileMode mode,
                                              NewFilePermissions permissions) override;
  Result<std::unique_ptr<PagedFile>> create_paged(const std::string& path,
                                                  PagedLifetime lifetime) override;
  Status replace(const std::string& from, const std::string& to) override;
  Result<Replacement> replace_held(const std::string& from, const std::string& to,
                                   ReadableFile& held, std::uint64_t length) override;
  Status remove(const std::string& path) override;
  Status sync_directory_of(const std::string& path) override;
  WritableFile& standard_output() override { return console_; }
  WritableFile& standard_error() override { return error_; }
  std::optional<std::string> variable(const char* name) override;
  std::string program_path(const char* argv0) override;
  std::optional<std::uint64_t> available_memory() override;
  CalendarDate local_date() override;

 private:
  // Standard output counts its writes as Op::console; standard error, the
  // last resort, never fails.
  class CapturedOutput final : public WritableFile {
   public:
    explicit CapturedOutput(FaultEnv* env) : env_(env) {}
    Status write(const void* data, std::size_t n) override;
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
