// The tool's standard output: lines gathered in one buffer and written in
// large pieces. A failed write is never hidden: it is remembered, and the
// caller ends the tool as soon as failed() turns true.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace orven {

class Console {
 public:
  explicit Console(WritableFile& out, std::size_t capacity = 64 * 1024);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Appends text; the buffer is written out when it is full.
  void put(std::string_view text);
  // Appends text and a line end.
  void line(std::string_view text);
  // Writes out what is buffered. False, now and on every later call, once a
  // write has failed.
  bool flush();
  bool failed() const { return !failure_.is_ok(); }
  Status failure() const { return failure_; }

 private:
  WritableFile& out_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  Status failure_;
};

}  // namespace orven
