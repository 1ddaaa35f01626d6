// The per-period table as CSV (RFC 4180): CR LF line ends, a header line
//   period_start,period_end,group,files,bytes
// and one row per period and series, in period order and within a period in
// series order; a series without traffic in a period gets a row of zeros,
// so that every series is continuous. Dates are ISO (yyyy-mm-dd);
// period_end is the period's last day, included. A group's text goes out
// as the bytes of the record, quoted when it holds a comma, a quote, CR or
// LF, with its quotes doubled.
#pragma once

#include <string_view>

#include "common/report_stream.h"
#include "plot/chart_data.h"

namespace orven {

// field as a CSV field, quoted where it needs to be.
char* write_csv_field(char* out, std::string_view field);

void write_csv(ReportStream& out, const ChartData& chart);

}  // namespace orven
