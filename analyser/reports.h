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

// The order of the no-traffic report without a sort key: the area whose
// last file is dated earlier comes first.
int compare_last_file(const area_files& a, const area_files& b);

// Prints the report of the tables to the report stream, sorted as set, and
// empties both tables. Prints nothing when both are empty.
void print_report(RunState& state);

}  // namespace orven
