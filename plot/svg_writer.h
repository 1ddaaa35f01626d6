// The chart as one self-contained SVG file: no scripts, fonts, links or
// style sheets, nothing referred to outside it (the one url() is the hatch
// defined in it), only presentation attributes and a generic font family,
// so that it shows and prints alike in any browser.
//
// Two stacked bar charts over one time axis, bytes per period above and
// files per period below. Each series has the colour of its name
// (plot/colours.h), the same in every chart; "other" is grey. The title
// says what was drawn: by area or uplink, the length of the periods, the
// first and last day; the lines under it the counts and the masks of /M
// and /N as they were taken.
//
// Up to one period a pixel, one bar per period (bars touch when the
// periods are too many for gaps), each segment with its tooltip (period,
// group, files, bytes). Beyond that, the periods are consolidated into one
// column a pixel (plot/columns.h): the average per period stacked, the
// busiest period of each column a line above, said in a note under the
// legend; a series' tooltip then gives its totals.
//
// The period still running (cut short by the day after today) is hatched
// over its colours, which stay as they are, with a note under the legend.
// Dates under the lower chart: the start of each period while short
// periods each have room, otherwise ticks on calendar boundaries (Mondays,
// months, quarters, years) that suit the span. Value axes count in decimal
// units (kB, MB, ... for bytes, k, M, ... for files from 10,000), said in
// the axis title.
//
// Every series is one <g class="series"> in each chart, with the id
// bytes-<n> or files-<n>, holding its <path>s with their <title>s; every
// legend row is a <g class="legend">. With no series at all, a chart that
// says so. Text from the file (tags, masks) is written by write_xml_text.
#pragma once

#include <string_view>

#include "common/report_stream.h"
#include "common/stat_rec.h"
#include "platform/code_page.h"
#include "plot/chart_data.h"
#include "plot/options.h"

namespace orven {

// A file of its own, or a chart inside a web page: no XML declaration
// there, and ids that the page's other charts do not use.
enum class SvgUse { file, embedded };

struct ChartInfo {
  // What the title says: the grouping, the periods' length, the masks;
  // the length also tells the period still running from a complete one.
  const PlotSettings& settings;
  rec_date today;
  // The records' texts are in this code page.
  const CodePage& code_page;
  SvgUse use = SvgUse::file;
  std::string_view id_prefix = "";  // before every id, as "day-"
};

void write_svg(ReportStream& out, const ChartData& chart, const ChartInfo& info);

}  // namespace orven
