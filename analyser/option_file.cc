#include "analyser/option_file.h"

namespace orven {

int OptionFileReader::get_raw() {
  if (used_ == filled_) {
    if (ended_) return -1;
    Result<std::size_t> got = file_->read(buffer_, sizeof buffer_);
    if (!got) failed_ = true;
    if (!got || *got == 0) {
      ended_ = true;
      return -1;
    }
    used_ = 0;
    filled_ = *got;
  }
  return static_cast<unsigned char>(buffer_[used_++]);
}

int OptionFileReader::get() {
  const int c = get_raw();
  if (c != '\r') return c;
  const int after = get_raw();
  if (after == '\n') return '\n';
  if (after != -1) --used_;  // not a line end: read it again next time
  return c;
}

bool OptionFileReader::next(std::string& piece) {
  piece.clear();
  while (piece.size() < OPTION_PIECE_SIZE) {
    const int c = get();
    if (failed_) return false;  // a failed read leaves the piece undefined
    if (c == -1) return !piece.empty();
    if (c == '\n') return true;
    piece.push_back(static_cast<char>(c));
  }
  return true;
}

}  // namespace orven
