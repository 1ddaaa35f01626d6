// Compatibility: the name that plot's tests used for the shared in-memory
// Env (tests/support/mem_env.h) before it was shared, with standard error
// as a plain text. New tests include mem_env.h; this header goes once
// nothing includes it.
#pragma once

#include <cerrno>
#include <string>

#include "tests/support/mem_env.h"

namespace orven::testing {

class MemoryFiles final : public MemEnv {
 public:
  MemoryFiles() { program = "/opt/orven/orvenplt"; }

  std::string err;  // standard error, in place of MemEnv::err

  WritableFile& standard_error() override {
    // Bound at every call: a copy writes to its own text.
    err_sink_.text = &err;
    return err_sink_;
  }

 private:
  class Appender final : public WritableFile {
   public:
    Status write(const void* data, std::size_t n) override {
      text->append(static_cast<const char*>(data), n);
      return Status::ok();
    }
    Status sync() override { return Status::ok(); }
    Status close() override { return Status::ok(); }
    Result<FileIdentity> identity() override { return Status::error(EBADF); }
    std::string* text = nullptr;
  };

  Appender err_sink_;
};

}  // namespace orven::testing
