// The reports: the listings grouped by area and by uplink, the totals
// tables of total statistics mode (one set per period), and the list of
// areas without traffic; and the sort orders of the groups.
#pragma once

#include "analyser/tables.h"

namespace orven {

struct RunState;

// Negative when a goes before b, 0 when the key does not tell them apart.
using entry_compare = int (*)(const sorted_by_xxx& a, const sorted_by_xxx& b);

// Indexed by direction (0 forward, 1 reverse), table (0 areas, 1 uplinks)
// and sort key (0 none, 1 area tag, 2 traffic, 3 file count, 4 uplink
// address). A key that does not apply to a table compares all entries
// equal; reverse negates forward.
inline constexpr int AREA_ENTRIES = 0;
inline constexpr int UPLINK_ENTRIES = 1;
extern const entry_compare comparators[2][2][5];

// The order of the no-traffic report without a sort key: the area whose
// last file is dated earlier comes first.
int compare_last_file(const area_files& a, const area_files& b);

// Prints the report of the tables to the report stream, sorted as set, and
// empties both tables. Prints nothing when both are empty.
void print_report(RunState& state);

}  // namespace orven
