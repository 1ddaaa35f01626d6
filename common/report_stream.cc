/*
 * Collects output in one buffer and hands it to the attached file when room runs out, on a flush
 * or at the close. The writing methods share used_, the count of characters waiting, and whatever
 * reaches the file goes through write, which records the outcome in status_.
 */
#include "common/report_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orven {

void ReportStream::attach(WritableFile& file) {
  target_ = &file;
}

void ReportStream::attach(std::unique_ptr<WritableFile> file) {
  owned_ = std::move(file);
  attach(*owned_);
}

void ReportStream::put(std::string_view text) {
  while (!text.empty()) {
    if (used_ == capacity_) flush();
    const std::size_t n = std::min(text.size(), capacity_ - used_);
    std::memcpy(buffer_ + used_, text.data(), n);
    used_ += n;
    text.remove_prefix(n);
  }
}

void ReportStream::put_buffered(ReportStream& piece) {
  const std::string_view text(piece.buffer_, piece.used_);
  piece.used_ = 0;
  if (text.size() <= capacity_ - used_) {
    put(text);
    return;
  }
  // With 200 characters waiting and a piece of 262044, only 261944 are free, so two writes go out,
  // the stream's own text first.
  flush();
  if (failed()) return;
  write(text);
}

void ReportStream::fill(char c, std::size_t n) {
  while (n > 0) {
    if (used_ == capacity_) flush();
    const std::size_t k = std::min(n, capacity_ - used_);
    std::memset(buffer_ + used_, c, k);
    used_ += k;
    n -= k;
  }
}

void ReportStream::rule(std::size_t length) {
  fill('=', length);
  put('\n');
}

Status ReportStream::flush() {
  const std::size_t n = used_;
  // Reset even when the write fails or is skipped, so that the loops in put and fill find room
  // again and end.
  used_ = 0;
  if (n == 0 || failed()) return status_;
  return write({buffer_, n});
}

Status ReportStream::write(std::string_view text) {
  if (target_ == nullptr) {
    status_ = Status::error(EBADF);
    return status_;
  }
  status_ = target_->write(text.data(), text.size());
  return status_;
}

Status ReportStream::close() {
  if (target_ == nullptr) return status_;
  flush();
  if (owned_) {
    const Status closed = owned_->close();
    if (status_.is_ok()) status_ = closed;
    owned_.reset();
  }
  target_ = nullptr;
  return status_;
}

}  // namespace orven
