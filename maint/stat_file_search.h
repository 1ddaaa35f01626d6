// Where the statistics file is: the directory named by the environment
// variable ORVEN, else the program's own directory, else the current
// directory. The work file is always named beside the statistics file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/stat_file_search.h"
#include "maint/messages.h"
#include "platform/env.h"

namespace orven {

// The tool's paths are bounded like the system it was made for. A place
// whose names would not fit is skipped, never cut: a cut path could name a
// different file, which the rearrangement would then replace.
inline constexpr std::size_t PATH_BOUND = 79;

// The work file, named beside the statistics file (STAT_FILE_NAME).
inline constexpr const char* WORK_FILE_NAME = "ORVEN.~TA";

struct StatFileNames {
  std::string stat_name;  // the statistics file
  std::string work_name;  // the work file that replaces it
};

// The names for the directory `directory` ("" is the current directory; a
// non-empty one ends with a separator), or nothing when they do not fit.
std::optional<StatFileNames> names_in(const std::string& directory);

// The first place that holds ORVEN.STA as a file (a directory of that name
// does not count), or nothing. `argv0` is the program's name as started,
// for systems that cannot tell its full path. A directory named by ORVEN
// that cannot be used (its names too long for the tool, not a directory,
// not to be entered) is skipped with a line on `messages` saying why.
// Each place that was looked at goes on `looked_in`, when given, in order.
std::optional<StatFileNames> find_stat_file(Env& env, const char* argv0, Messages& messages,
                                            std::vector<StatFilePlace>* looked_in = nullptr);

}  // namespace orven
