// The tool's words for people, on standard error: one line for every
// failure, naming the file, what was being done and the system's reason,
// then what it left and what can be done (the advice, here and nowhere
// else), and notes on what the tool found and did. Standard output keeps
// only the result lines that scripts read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "maint/failure.h"
#include "maint/switches.h"
#include "platform/env.h"

namespace orven {

// Said wherever ORVEN.STA was left as it was, the tool's last word on
// memory included.
inline constexpr std::string_view NOTHING_CHANGED = "nothing was changed";
// What a write-protected ORVEN.STA is told with (failure.h).
inline constexpr std::string_view LEFT_AS_IT_WAS = "it was left as it was";

class Messages {
 public:
  explicit Messages(WritableFile& err) : err_(err) {}
  Messages(const Messages&) = delete;
  Messages& operator=(const Messages&) = delete;

  // "orvenmnt: <file>: <what>", then ": <the system's reason>" where there
  // is one, and "; <advice>" when given.
  void failure(const Status& why, std::string_view advice = {});
  // "orvenmnt: <file>: <text>"
  void note(std::string_view file, std::string_view text);

 private:
  void line(std::string text);

  WritableFile& err_;
};

// The advice after a failure of `kind` in `mode`: for -R, the one that
// changes the file, whether ORVEN.STA was left as it was or where the
// complete new contents are (`work_name`); then what the operator can do.
std::string advice(Failure kind, ToolMode mode, const std::string& work_name);

// That the work file is no longer the one the run wrote.
std::string work_file_lost_text(const std::string& work_name);

// 1234567 as "1,234,567" (format_thousands, as a string to build messages with).
std::string with_thousands(std::uint64_t n);

// "1 record", "2 records": a count and its noun.
std::string count_of(std::uint64_t n, std::string_view singular, std::string_view plural);

}  // namespace orven
