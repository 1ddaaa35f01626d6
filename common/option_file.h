// Reading the option file: line by line, in pieces of at most
// OPTION_PIECE_SIZE characters, as a C text stream with a 132-character
// line buffer reads it. A longer line is read as several pieces, each one
// a line of its own. A CR right before an LF belongs to the line end, so
// option files written on DOS read alike everywhere. A file that has not
// ended within OPTION_FILE_LIMIT bytes (a device such as /dev/zero) is
// refused: reading it would never end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace orven {

inline constexpr std::size_t OPTION_PIECE_SIZE = 131;
inline constexpr std::uint64_t OPTION_FILE_LIMIT = 1024 * 1024;

class OptionFileReader {
 public:
  explicit OptionFileReader(std::unique_ptr<ReadableFile> file) : file_(std::move(file)) {}

  // The next piece, without its line end. False at the end of the file and
  // after a failed read; a failed read also ends the file.
  bool next(std::string& piece);

  // True once the file has gone on past OPTION_FILE_LIMIT: the caller
  // refuses it as it refuses a file it cannot open.
  bool too_long() const { return too_long_; }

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
  bool too_long_ = false;
  std::uint64_t total_ = 0;
};

// True for a switch: a text that starts with "-" or "/".
bool is_switch(std::string_view text);

// Reads the option file at path and hands each switch, without its "-" or
// "/", to take, in the file's order: a ";" starts a comment to the end of
// the line, a NUL ends the line's text, blanks and tabs separate switches.
// False when the file cannot be opened or does not end within the limit,
// at a token that is not a switch, and when take refuses one; what was
// taken before stays taken.
bool read_option_file(Env& env, const std::string& path, Sharing sharing,
                      const std::function<bool(std::string_view)>& take);

// A command line of switches and "@optionfile": the first option file's
// switches go first, then every other argument, so that the command line
// overrides the file; further "@" arguments are not read. Each switch goes
// to take without its "-" or "/"; the masks of the command line (/M, /N)
// in the records' code page (argument_in_record_bytes), as the file's
// already are. False when the file fails, an argument is not a switch, or
// take refuses one.
bool read_command_line(Env& env, const std::vector<std::string>& args, Sharing sharing,
                       const std::function<bool(std::string_view)>& take);

}  // namespace orven
