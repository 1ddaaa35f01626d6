// The run of the analyser: banner, today's date, the command line, the
// search for the statistics file, the report stream, every record in file
// order, the last period's report, and the exit code (0 after a complete
// run, 99 after any failure).
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "analyser/options.h"
#include "analyser/period_printer.h"
#include "analyser/profile.h"
#include "analyser/run_state.h"
#include "common/record_scan.h"
#include "platform/env.h"

namespace orven {

inline constexpr int EXIT_COMPLETE = 0;
inline constexpr int EXIT_FAILED = 99;

// The driver's step for each block of records in file order, as the scan
// hands them over: the records dated back are counted, the records taken
// (counted in the tables, or listed), and the report of each period that a
// record closes printed before that record counts in the next one (by the
// printer where there is one). May throw std::bad_alloc from the tables,
// and what the printer throws.
void take_block(const Options& options, RunState& run, const ScannedBlock& block,
                PeriodPrinter* printer = nullptr);

// Runs the analyser once. args are the arguments after the program name;
// argv0 is the program's name as started (where the system cannot tell the
// program's full path). Returns the exit code.
int run_analyser(Env& env, const Profile& profile, const std::vector<std::string>& args,
                 const char* argv0);

}  // namespace orven
