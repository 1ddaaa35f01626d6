// The report stream: everything the report says goes through one large
// buffer into a WritableFile (the /O file or standard output), so that a
// report of millions of lines costs few system calls. Report lines are
// formatted by hand straight into the buffer (begin_line / end_line with
// the writers of text.h): no printf and no copy per field. The first failed
// write is remembered; later output is dropped, and the driver turns the
// failure into exit code 99. Where the large buffer cannot be had (memory
// has run out at the start), a small one inside the stream takes its place,
// so that what is reported still gets out, only in more writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>

#include "platform/env.h"
#include "platform/status.h"

namespace orven {

class ReportStream {
 public:
  static constexpr std::size_t BUFFER_SIZE = 256 * 1024;
  // Room that begin_line() guarantees: more than the longest report line,
  // so a line can be written without checks, fields copied at their full
  // width and cut afterwards.
  static constexpr std::size_t LINE_ROOM = 512;

  ReportStream()
      : large_(new (std::nothrow) char[BUFFER_SIZE]),
        buffer_(large_ ? large_.get() : small_),
        capacity_(large_ ? BUFFER_SIZE : sizeof small_) {}
  ReportStream(const ReportStream&) = delete;
  ReportStream& operator=(const ReportStream&) = delete;

  // Writes to a file that the stream does not own (standard output).
  // Output before the first attach fails with EBADF at the flush.
  void attach(WritableFile& file);
  // Writes to a file that close() closes (the /O file).
  void attach(std::unique_ptr<WritableFile> file);

  // Where the next line goes; at least LINE_ROOM characters are free there.
  char* begin_line() {
    if (capacity_ - used_ < LINE_ROOM) flush();
    return buffer_ + used_;
  }
  // The line written from begin_line() ends at end.
  void end_line(const char* end) { used_ = static_cast<std::size_t>(end - buffer_); }

  void put(std::string_view text);
  // What piece holds in its buffer, which it gives up: copied into this
  // buffer where it fits, else handed to the file as it lies, after this
  // stream's own.
  void put_buffered(ReportStream& piece);
  void put(char c) {
    if (used_ == capacity_) flush();
    buffer_[used_++] = c;
  }
  // length equals signs and an end of line.
  void rule(std::size_t length);

  // Hands the buffer to the file.
  Status flush();
  // Flushes and, for an owned file, closes it; the stream is detached
  // afterwards. Gives the first failure of the stream's life.
  Status close();
  // The first failure so far, or ok.
  const Status& status() const { return status_; }
  bool failed() const { return !status_.is_ok(); }

 private:
  void fill(char c, std::size_t n);
  // Hands text to the file; the stream has not failed.
  Status write(std::string_view text);

  std::unique_ptr<char[]> large_;
  char small_[2 * LINE_ROOM];
  char* buffer_;
  std::size_t capacity_;
  std::size_t used_ = 0;
  WritableFile* target_ = nullptr;
  std::unique_ptr<WritableFile> owned_;
  Status status_;
};

}  // namespace orven
