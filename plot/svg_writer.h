// The chart as one self-contained SVG file: no scripts, no fonts, links or
// style sheets of its own, only presentation attributes and a generic font
// family, so that it shows and prints alike in any browser.
//
// Two stacked bar charts over one time axis, bytes per period above and
// files per period below, one bar per period (bars touch when the periods
// are too many for gaps), one colour per series from a fixed palette that
// readers with colour-blindness can tell apart; date labels under the
// lower chart, a legend of the series with their totals, and a title with
// the time range. With no series at all, a chart that says so.
//
// Every series is one <path class="series"> in each chart, with the id
// bytes-<n> or files-<n>; every legend row a <g class="legend">.
#pragma once

#include <cstdint>

#include "common/report_stream.h"
#include "plot/chart_data.h"
#include "plot/options.h"

namespace orven {

struct ChartInfo {
  GroupBy group_by = GroupBy::area;
  std::uint16_t period_days = DEFAULT_PERIOD_DAYS;
};

void write_svg(ReportStream& out, const ChartData& chart, const ChartInfo& info);

}  // namespace orven
