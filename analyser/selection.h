// Record selection: the current time period and its roll-over (the period
// engine), the uplink and area masks, the time test, and the hand-off of
// each selected record to the unsorted listing or the tables.
#pragma once

#include "common/stat_rec.h"

namespace orven {

struct RunState;

// Takes one record, in file order. Upper-cases its area tag in place
// (except in totals by uplink without area masks, where nothing reads the
// tag). May print the report of the period it closes; may throw
// std::bad_alloc from the tables.
void process_record(RunState& state, stat_rec& rec);

// The column header and rule of the unsorted listing.
void print_unsorted_header(RunState& state);
// One line of the unsorted listing, for a record whose tag's length
// (areatag_length()) is known.
void print_unsorted_line(RunState& state, const stat_rec& rec, std::size_t tag_length);

}  // namespace orven
