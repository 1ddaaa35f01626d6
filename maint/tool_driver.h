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
// Memory ran out in the tool's own work or before it, as run_tool ends then
// (result 4 and a note; ORVEN.STA is as it was).
int run_tool(Env& env, const char* argv0, const std::vector<std::string>& args);
int tool_out_of_memory(Env& env);

}  // namespace orven
