// Record selection: the current time period and its roll-over (the period
// engine), the uplink and area masks, the time test, and the hand-off of
// each selected record to the unsorted listing or the tables.
#pragma once

#include <cstdint>

#include "analyser/options.h"
#include "common/group_tables.h"
#include "common/record_scan.h"
#include "common/stat_rec.h"

namespace orven {

struct RunState;

// The groups the settings' reports count records in; the first record
// settles the mode (start_first_period()), and this is its outcome.
ScanGroups scan_groups(const Settings& settings);

// Takes the records of a block, in file order, as the scan decoded them.
// May print the report of a period a record closes; may throw
// std::bad_alloc from the tables.
void take_block(RunState& state, const ScannedBlock& block);

// Takes one record that comes on its own, not from the file: upper-cases
// its tag in place, decodes it as the scan does and keeps it (state.held)
// for the listings.
void process_record(RunState& state, stat_rec& rec);

// What the scan's threads write for each record: the unsorted listing's
// lines; nothing for the other reports.
const TextMaker* scan_text(const Settings& settings);

// The line of the unsorted listing for the record at raw.
void print_unsorted_record(RunState& state, const std::uint8_t* raw);
// The column header and rule of the unsorted listing.
void print_unsorted_header(RunState& state);
// One line of the unsorted listing, for a record whose tag's length
// (areatag_length()) is known.
void print_unsorted_line(RunState& state, const stat_rec& rec, std::size_t tag_length);

}  // namespace orven
