// The reports: the listings grouped by area and by uplink, the totals
// tables of total statistics mode (one set per period), and the list of
// areas without traffic; and the sort orders of the groups.
#pragma once

#include "analyser/options.h"
#include "analyser/tables.h"

namespace orven {

struct RunState;

// Negative when a goes before b, 0 when the key does not tell them apart.
using entry_compare = int (*)(const sorted_by_xxx& a, const sorted_by_xxx& b);

enum class EntryTable { areas, uplinks };

// The order of a table's entries by key, reversed or not. A key that does
// not apply to the table compares all entries equal; reverse negates
// forward.
entry_compare comparator(EntryTable table, SortKey key, bool reverse);

// Prints the report of the run's tables to its report stream, sorted as
// the options ask, the totals under the open period's line, and empties
// both tables. Prints nothing when both are empty. The listings read their
// files again through the run's view of the file.
void print_report(const Options& options, RunState& run);

// The totals of one period's tables, as print_report() prints them in
// total statistics mode: the entries of each table (as entries() gives
// them), sorted as the settings ask, under the period's line.
void print_period_totals(const Settings& s, const PeriodEngine& period,
                         std::vector<sorted_by_area>& areas, std::vector<sorted_by_node>& uplinks,
                         ReportStream& out);

}  // namespace orven
