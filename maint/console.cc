/*
 * Gathers text in one buffer that flush() alone hands to the file, so put() stops for good once a
 * write there has failed.
 */
#include "maint/console.h"

#include <algorithm>
#include <cstring>

namespace orven {

Console::Console(WritableFile& out, std::size_t capacity) : out_(out), buffer_(capacity) {}

void Console::put(std::string_view text) {
  while (!text.empty() && !failed()) {
    if (used_ == buffer_.size() && !flush()) return;
    const std::size_t n = std::min(text.size(), buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, text.data(), n);
    used_ += n;
    text.remove_prefix(n);
  }
}

void Console::line(std::string_view text) {
  put(text);
  put("\n");
}

bool Console::flush() {
  if (failed()) return false;
  if (used_ > 0) {
    failure_ = out_.write(buffer_.data(), used_);
    // Emptied after a failed write too, so the same bytes are not sent twice.
    used_ = 0;
  }
  return !failed();
}

}  // namespace orven
