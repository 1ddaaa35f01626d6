// How an operation of the tool ends.
#pragma once

namespace orven {

// Result codes of the operations; each has its line (tool_driver.cc).
inline constexpr int RESULT_OK = 0;
inline constexpr int RESULT_FILE_ERROR = 2;  // ORVEN.STA is as it was
inline constexpr int RESULT_DATE_ORDER = 3;  // test only
inline constexpr int RESULT_NO_MEMORY = 4;   // ORVEN.STA is as it was

struct Outcome {
  enum class Kind {
    result,          // code is a result code; its line is printed
    system_error,    // ORVEN.STA could not be replaced: code is the system's
                     // error number; its text is printed, the number is the
                     // exit status
    console_failure  // standard output failed: the tool ends at once
  };
  Kind kind = Kind::result;
  int code = RESULT_OK;

  static Outcome result(int code) { return {Kind::result, code}; }
  static Outcome system_error(int number) { return {Kind::system_error, number}; }
  static Outcome console_failure() { return {Kind::console_failure, 0}; }
};

}  // namespace orven
