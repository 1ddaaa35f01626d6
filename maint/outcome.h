// How an operation of the tool ends.
#pragma once

#include <cerrno>

#include "maint/failure.h"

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

// How the tool ends after `failure` (RESULT_OK after none), by its kind: a
// complete work file kept for the operator ends with a system error, EACCES
// where ORVEN.STA or its owner or ACLs would not allow the replacement, the
// rename's error where it failed.
inline Outcome outcome_of(const Status& failure) {
  if (failure) return Outcome::result(RESULT_OK);
  switch (kind_of(failure)) {
    case Failure::no_memory:
      return Outcome::result(RESULT_NO_MEMORY);
    case Failure::out_of_order:
      return Outcome::result(RESULT_DATE_ORDER);
    case Failure::write_protected:
    case Failure::owner_not_kept:
    case Failure::attributes_not_kept:
      return Outcome::system_error(EACCES);
    case Failure::not_put_in_place:
      return Outcome::system_error(failure.number());
    case Failure::console_failed:
      return Outcome::console_failure();
    default:
      return Outcome::result(RESULT_FILE_ERROR);
  }
}

}  // namespace orven
