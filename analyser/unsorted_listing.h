// The unsorted listing: a line for each selected record, in file order.
// The scan's threads write each record's line beside its decoding
// (scan_text()); the listing puts out the lines of the records selected.
#pragma once

#include "analyser/options.h"
#include "analyser/selection.h"
#include "common/record_scan.h"
#include "common/report_stream.h"

namespace orven {

struct RunState;

// The column header and rule of the listing.
void print_unsorted_header(ReportStream& out);

// What the scan's threads write for each record under the settled settings:
// the listing's lines; nothing for the other reports.
const TextMaker* scan_text(const Settings& settings);

// Takes the records of block from `from` on as take_records() does, putting
// out the line of each selected one; the block has the lines of
// scan_text().
BlockPlace list_unsorted(RunState& run, const ScannedBlock& block, BlockPlace from);

}  // namespace orven
