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
// Every series is one <g class="series"> in each chart, with the id
// bytes-<n> or files-<n>, holding a <path> per bar with its <title> (the
// tooltip: period, group, files, bytes); with more periods than bars of
// two pixels fit, one stacked area per series instead. Value axes count in
// decimal units (kB, MB, ... for bytes, k, M, ... for files from 10,000),
// said in the axis title. Every legend row is a <g class="legend">.
#pragma once

#include <cstdint>

#include "common/report_stream.h"
#include "common/stat_rec.h"
#include "platform/code_page.h"
#include "plot/chart_data.h"
#include "plot/options.h"

namespace orven {

struct ChartInfo {
  GroupBy group_by = GroupBy::area;
  std::uint16_t period_days = DEFAULT_PERIOD_DAYS;
  // The period that ends at the day after today, shorter than its length,
  // is still running: drawn lighter (areas: veiled), and said so under the
  // legend.
  rec_date today;
  // The records' texts are in this code page.
  const CodePage& code_page;
};

void write_svg(ReportStream& out, const ChartData& chart, const ChartInfo& info);

}  // namespace orven
