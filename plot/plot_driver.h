// The run of orvenplt: the command line, the search for ORVEN.STA (the
// analyser's order and messages), one pass over the records, the chart and
// the table written through atomic files, and the exit code: 0 after a
// complete run, with a line on standard error that says what it wrote; 99
// after any failure, with its message there.
#pragma once

#include <string>
#include <vector>

#include "platform/env.h"

namespace orven {

inline constexpr int PLOT_COMPLETE = 0;
inline constexpr int PLOT_FAILED = 99;

// args are the arguments after the program name; argv0 is the program's
// name as started (where the system cannot tell its full path).
int run_plot(Env& env, const std::vector<std::string>& args, const char* argv0);

}  // namespace orven
