// The tool's words for people, on standard error: one line for every
// failure, naming the file, what was being done and the system's reason,
// and notes on what the tool found and did. Standard output keeps only the
// result lines that scripts read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace orven {

class Messages {
 public:
  explicit Messages(WritableFile& err) : err_(err) {}
  Messages(const Messages&) = delete;
  Messages& operator=(const Messages&) = delete;

  // "orvenmnt: <file>: <what>: <reason>" and, when given, "; <advice>".
  void failure(std::string_view file, std::string_view what, const Status& why,
               std::string_view advice = {});
  // "orvenmnt: <file>: <text>"
  void note(std::string_view file, std::string_view text);

 private:
  void line(std::string text);

  WritableFile& err_;
};

// 1234567 as "1,234,567" (format_thousands, as a string to build messages with).
std::string with_thousands(std::uint64_t n);

// "1 record", "2 records": a count and its noun.
std::string count_of(std::uint64_t n, std::string_view singular, std::string_view plural);

}  // namespace orven
