// The rearrangement (-R): loads every record of ORVEN.STA into a
// record_store, leaves out the records of areas that match the removal
// masks (printing a line for each), gives every kept record a date that
// fits the date order (unless keep_dates), sorts by date and replaces the
// file (replacement.h).
#pragma once

#include <string>

#include "analyser/platform/env.h"
#include "maint/console.h"
#include "maint/outcome.h"
#include "maint/stat_file_search.h"
#include "maint/switches.h"

namespace orven {

// Made in the current directory when the records do not fit in memory.
inline constexpr const char* SWAP_FILE_NAME = "TMP$$TMP.TMP";

// Results: RESULT_OK; RESULT_FILE_ERROR when ORVEN.STA cannot be opened,
// locked, sized or read, ends inside a record (a file of bytes but no whole
// record too), changes meanwhile, or the store lost contents;
// RESULT_NO_MEMORY when the store or the sort's scratch space cannot be had;
// a system error when the complete new file could not take ORVEN.STA's
// place. An empty ORVEN.STA is rewritten empty with RESULT_OK.
Outcome rearrange(Env& env, const ToolSettings& settings, const StatFileNames& names,
                  const std::string& swap_name, Console& out);

}  // namespace orven
