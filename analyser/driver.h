// The run of the analyser: banner, today's date, the command line, the
// search for the statistics file, the report stream, every record in file
// order, the last period's report, and the exit code (0 after a complete
// run, 99 after any failure).
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "analyser/profile.h"
#include "platform/env.h"

namespace orven {

inline constexpr int EXIT_COMPLETE = 0;
inline constexpr int EXIT_FAILED = 99;

// Runs the analyser once. args are the arguments after the program name;
// argv0 is the program's name as started (where the system cannot tell the
// program's full path). Returns the exit code.
int run_analyser(Env& env, const Profile& profile, const std::vector<std::string>& args,
                 const char* argv0);

}  // namespace orven
