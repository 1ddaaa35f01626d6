// The tool's own names for its failures (Status::kind). Each says what the
// failure left behind, and so what the operator is told after it (advice(),
// messages.h) and how the tool ends (outcome_of(), outcome.h). A failure
// that was given no kind is told as it is and ends as a file error, with
// ORVEN.STA as it was.
#pragma once

#include <string_view>

#include "platform/status.h"

namespace orven {

enum class Failure : int {
  none = 0,
  nothing_changed,     // ORVEN.STA is as it was, and no file of the run is left
  no_memory,           // the same, for want of memory
  ended_early,         // the file shrank while it was read
  damaged_end,         // the file ends inside a record; -C cuts it off
  changed_meanwhile,   // another program changed ORVEN.STA or the work file: run again
  replaced_each_time,  // other programs replaced ORVEN.STA each time it was locked
  locked,              // another program holds its lock
  in_use,              // another program has it open for writing
  work_file_lost,      // the rename failed, and the work file is no longer ours
  // ORVEN.STA is as it was, and the complete new contents are in the work
  // file, which is kept for the operator:
  write_protected,      // the protection says it must stay
  owner_not_kept,       // the new file could not be given its owner
  attributes_not_kept,  // ... or its extended attributes
  not_put_in_place,     // the rename failed
  // Neither ORVEN.STA nor anything else was touched:
  console_failed,  // standard output failed: the tool ends at once, told by the driver
  out_of_order,    // -T: a record breaks the date order
};

// A failure that the tool found itself (Status::own).
Status own_failure(Failure kind, std::string_view file, std::string_view what);

// A failure that the system reported, with its context and kind.
Status failure_in(const Status& why, Failure kind, std::string_view file, std::string_view what);

inline Failure kind_of(const Status& failure) {
  return static_cast<Failure>(failure.kind());
}

}  // namespace orven
