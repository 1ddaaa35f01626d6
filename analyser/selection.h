// Record selection: the current time period and its roll-over, the uplink
// and area masks, the time test, and the hand-off of each selected record
// to the unsorted listing or the tables.
#pragma once

#include "common/stat_rec.h"

namespace orven {

struct RunState;

// The first day after a period that starts on start: the earlier of start
// plus total_days (its low 16 bits) and today plus one day.
rec_date period_end_for(const RunState& state, rec_date start);

// Takes one record, in file order. Upper-cases its area tag in place
// (except in totals by uplink without area masks, where nothing reads the
// tag). May print the report of the period it closes; may throw
// std::bad_alloc from the tables.
void process_record(RunState& state, stat_rec& rec);

// The column header and rule of the unsorted listing.
void print_unsorted_header(RunState& state);
// One line of the unsorted listing.
void print_unsorted_line(RunState& state, const stat_rec& rec);
// The same for a record whose tag's length (areatag_length()) is known.
void print_unsorted_line(RunState& state, const stat_rec& rec, std::size_t tag_length);

}  // namespace orven
