// The tool's main sequence: switches, file search, one operation, one
// result line; the exit status is the operation's result code.
#pragma once

#include <string>
#include <vector>

#include "platform/env.h"

namespace orven {

inline constexpr int EXIT_NOT_FOUND = 1;
inline constexpr int EXIT_USAGE = 99;
// Standard output could not be written: the tool ends at once with this.
inline constexpr int EXIT_CONSOLE_FAILED = 99;

// `argv0` is the program's name as started; `args` the arguments after it.
int run_tool(Env& env, const char* argv0, const std::vector<std::string>& args);

}  // namespace orven
