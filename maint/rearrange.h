// The rearrangement (-R): reads ORVEN.STA once for the sort keys of its
// records (the date that fits the date order, unless keep_dates, and where
// the record stands), leaving out the records of areas that match the
// removal masks (printing a line for each); sorts the keys by date and
// writes the records in that order, read again from the file, to the file
// that replaces it (replacement.h). Where the keys and the file cannot be
// had in memory, a record_store (the swap file) holds the records instead.
//
// ORVEN.STA is opened and locked first and stays so until it has been
// replaced. A statistics file reached through a symbolic link is
// rearranged where it is: the work file goes beside the file itself and the
// link stays a link.
#pragma once

#include <string>

#include "maint/console.h"
#include "maint/messages.h"
#include "maint/outcome.h"
#include "maint/stat_file_search.h"
#include "maint/switches.h"
#include "platform/env.h"

namespace orven {

// Made in the current directory when the records do not fit in memory
// (or a variant of it when that name is taken: see swap_file_store.h).
inline constexpr const char* SWAP_FILE_NAME = "TMP$$TMP.TMP";

// Results: RESULT_OK; RESULT_FILE_ERROR when ORVEN.STA cannot be opened,
// locked, sized or read, ends inside a record (unless
// settings.cut_damaged_tail), changes meanwhile, or the store lost
// contents; RESULT_NO_MEMORY when the store or the sort's scratch space
// cannot be had; a system error when the complete new file could not take
// ORVEN.STA's place. An empty ORVEN.STA is rewritten empty with RESULT_OK.
// Every ending is explained on `messages`: the failure, or what was done.
Outcome rearrange(Env& env, const ToolSettings& settings, const StatFileNames& names,
                  const std::string& swap_name, Console& out, Messages& messages);

}  // namespace orven
