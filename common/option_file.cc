/*
 * Turns option files and command lines into single switches for the caller's take function. Bytes
 * pass from get_raw(), which refills the buffer, through get(), which joins CR LF, to next(),
 * which cuts pieces; take_switches() then splits each piece into tokens. The first refusal stops
 * the reading.
 */
#include "common/option_file.h"

#include "common/ascii.h"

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
    total_ += *got;
    // A file of exactly 1048576 bytes still passes. Setting failed_ as well makes next() drop the
    // piece it was building.
    if (total_ > OPTION_FILE_LIMIT) {
      too_long_ = failed_ = ended_ = true;
      return -1;
    }
    used_ = 0;
    filled_ = *got;
  }
  // Through unsigned char, a byte 0xFF comes out as 255 and not as the end mark -1.
  return static_cast<unsigned char>(buffer_[used_++]);
}

int OptionFileReader::get() {
  const int c = get_raw();
  if (c != '\r') return c;
  const int after = get_raw();
  if (after == '\n') return '\n';
  // There is always a byte to step back over: if the CR was the last one in the buffer, the refill
  // set used_ to 0 and reading the next byte made it 1.
  if (after != -1) --used_;  // not a line end: read it again next time
  return c;
}

bool OptionFileReader::next(std::string& piece) {
  piece.clear();
  // A line of 300 characters gives pieces of 131, 131 and 38. One of exactly 131 is followed by an
  // empty piece, as its line end is still unread.
  while (piece.size() < OPTION_PIECE_SIZE) {
    const int c = get();
    if (failed_) return false;  // a failed read leaves the piece undefined
    if (c == -1) return !piece.empty();
    if (c == '\n') return true;
    piece.push_back(static_cast<char>(c));
  }
  return true;
}

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

bool take_switches(std::string_view piece, const std::function<bool(std::string_view)>& take) {
  // The explicit length 2 makes the NUL one of the characters searched for.
  piece = piece.substr(0, piece.find_first_of(std::string_view(";\0", 2)));
  std::size_t k = 0;
  while (k < piece.size()) {
    while (k < piece.size() && is_blank(piece[k])) ++k;
    const std::size_t start = k;
    while (k < piece.size() && !is_blank(piece[k])) ++k;
    // Only blanks were left after the last token.
    if (start == k) break;
    const std::string_view token = piece.substr(start, k - start);
    if (!is_switch(token) || !take(token.substr(1))) return false;
  }
  return true;
}

}  // namespace

bool is_switch(std::string_view text) {
  return !text.empty() && (text[0] == '-' || text[0] == '/');
}

bool read_command_line(Env& env, const std::vector<std::string>& args, Sharing sharing,
                       const std::function<bool(std::string_view)>& take) {
  for (const std::string& arg : args) {
    if (!arg.empty() && arg[0] == '@') {
      if (!read_option_file(env, arg.substr(1), sharing, take)) return false;
      break;
    }
  }
  for (const std::string& arg : args) {
    if (!arg.empty() && arg[0] == '@') continue;
    if (!is_switch(arg)) return false;
    std::string text = arg.substr(1);
    if (!text.empty() && (ascii_upper(text[0]) == 'M' || ascii_upper(text[0]) == 'N')) {
      // The letter stays as typed; only the mask after it is converted.
      text = text.substr(0, 1) + argument_in_record_bytes(std::string_view(text).substr(1));
    }
    if (!take(text)) return false;
  }
  return true;
}

bool read_option_file(Env& env, const std::string& path, Sharing sharing,
                      const std::function<bool(std::string_view)>& take) {
  Result<std::unique_ptr<ReadableFile>> file = env.open_read(path, sharing);
  if (!file) return false;
  OptionFileReader reader(std::move(*file));
  std::string piece;
  while (reader.next(piece)) {
    if (!take_switches(piece, take)) return false;
  }
  // next() returns false at the limit just as at the end, so the two are told apart here.
  return !reader.too_long();
}

}  // namespace orven
