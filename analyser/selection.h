// Record selection: the current time period and its roll-over (the period
// engine), the uplink and area masks, the time test, and the hand-off of
// each selected record to the unsorted listing or the tables.
#pragma once

#include <cstdint>

#include "analyser/options.h"
#include "common/group_tables.h"
#include "common/record_scan.h"
#include "common/report_stream.h"
#include "common/stat_rec.h"

namespace orven {

struct RunState;

// The groups that the scan must number for the settled settings' reports
// (settle_report_mode()), and whether its blocks' totals can serve them.
ScanGroups scan_groups(const Settings& settings);

// Takes the records of a block, in file order, as the scan decoded them.
// May print the report of a period a record closes; may throw
// std::bad_alloc from the tables.
void take_block(const Options& options, RunState& run, const ScannedBlock& block);

// What the scan's threads write for each record under the settled settings:
// the unsorted listing's lines; nothing for the other reports.
const TextMaker* scan_text(const Settings& settings);

// The column header and rule of the unsorted listing.
void print_unsorted_header(ReportStream& out);

}  // namespace orven
