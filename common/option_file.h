// Reading the option file: line by line, in pieces of at most
// OPTION_PIECE_SIZE characters, as a C text stream with a 132-character
// line buffer reads it. A longer line is read as several pieces, each one
// a line of its own. A CR right before an LF belongs to the line end, so
// option files written on DOS read alike everywhere.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/env.h"

namespace orven {

inline constexpr std::size_t OPTION_PIECE_SIZE = 131;

class OptionFileReader {
 public:
  explicit OptionFileReader(std::unique_ptr<ReadableFile> file) : file_(std::move(file)) {}

  // The next piece, without its line end. False at the end of the file and
  // after a failed read; a failed read also ends the file.
  bool next(std::string& piece);

 private:
  // The next character with CR LF read as LF, or -1 at the end.
  int get();
  int get_raw();

  std::unique_ptr<ReadableFile> file_;
  char buffer_[4096];
  std::size_t used_ = 0;
  std::size_t filled_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

}  // namespace orven
