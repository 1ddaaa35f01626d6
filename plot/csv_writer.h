// The per-period table as CSV (RFC 4180), in UTF-8: CR LF line ends, a
// header line
//   period_start,period_end,group,files,bytes,running
// and one row for each period and group with traffic in it, in period order
// and within a period busiest group first (rank_groups, the chart's order),
// every group on its own: nothing is folded into "other". A group without
// traffic in a period has no row there: zeros for every group in every
// period would make a file of groups x periods rows. A period without any
// traffic has one row with an empty group and zeros, so that every period
// of the range is in the table. Dates are ISO
// (yyyy-mm-dd); period_end is the period's last day, included; running is
// 1 for the period that holds today, whose numbers are not final, else 0.
// Rows are written as the periods' cells are read, so memory does not grow
// with the table.
//
// A group's text goes out converted from the records' code page, quoted
// when it holds a comma, a quote, CR or LF, with its quotes doubled. One
// that starts with = + - @, a tab or CR, which a spreadsheet would run as a
// formula, is quoted with a ' in front (OWASP's advice on CSV injection).
#pragma once

#include <cstddef>
#include <string_view>

#include "common/report_stream.h"
#include "common/stat_rec.h"
#include "platform/code_page.h"
#include "plot/traffic.h"

namespace orven {

// field as a CSV field in UTF-8, quoted (and made inert) where it needs to
// be. Writes at most csv_field_max(field.size()) bytes.
char* write_csv_field(char* out, std::string_view field, const CodePage& code_page);
constexpr std::size_t csv_field_max(std::size_t length) {
  return 3 + length * CodePage::UTF8_MAX;  // '"' '\'' ... '"'
}

void write_csv(ReportStream& out, const Traffic& traffic, const CodePage& code_page);

}  // namespace orven
