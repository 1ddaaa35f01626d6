// What the parts of the chart (plot/svg_writer.cc, plot/svg_panel.cc)
// share: the layout, and writers of the few SVG elements they use, each
// built in place in the stream's buffer.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/report_stream.h"
#include "common/text.h"
#include "plot/chart_data.h"
#include "plot/chart_text.h"
#include "plot/svg_writer.h"

namespace orven::svg {

// Layout, in pixels; a chart's columns are its pixels across.
inline constexpr int WIDTH = 960;
inline constexpr int LEFT = 110;  // room for the value labels
inline constexpr int PLOT_WIDTH = 820;
inline constexpr int BYTES_TOP = 88;
inline constexpr int BYTES_HEIGHT = 200;
inline constexpr int FILES_TOP = 328;
inline constexpr int FILES_HEIGHT = 140;
inline constexpr int DATES_Y = FILES_TOP + FILES_HEIGHT + 18;

// Each piece of the file is built in place in the stream's buffer, which
// has ReportStream::LINE_ROOM characters free from begin_line() on. Every
// piece stays well under that (the longest is a legend name: 40 tag bytes
// of up to XML_TEXT_GROWTH characters each, and its markup).
inline constexpr std::size_t PIECE_MAX = 400;
static_assert(PIECE_MAX <= ReportStream::LINE_ROOM);
static_assert(AREATAG_SIZE * XML_TEXT_GROWTH + 160 <= PIECE_MAX);
// An id's prefix is the program's own, short.
inline constexpr std::size_t ID_PREFIX_MAX = 16;

inline void end_piece(ReportStream& out, [[maybe_unused]] const char* start, char* end) {
  assert(static_cast<std::size_t>(end - start) <= PIECE_MAX);
  out.end_line(end);
}

// Trailing blanks are the record's padding, not the name.
inline std::string_view display_name(const Series& series) {
  return trim_right(series.name);
}

// <text x=".." y=".."[ attributes]>
char* open_text(char* p, double x, double y, std::string_view attributes = {});
char* close_text(char* p);
void line(ReportStream& out, double x1, double y1, double x2, double y2, std::string_view colour);

// "1 Aug 1997 &#8211; 7 Aug 1997", or the one day of a period of one or none.
char* write_period(char* p, const Period& period);

// The period still running (Period::running: it holds today):
// periods.size() when none.
std::size_t running_period(const ChartData& chart);

// The hatch that marks the period still running, over its colours
// without changing them; fill="url(#<prefix>running)" refers to it.
void hatch_pattern(ReportStream& out, std::string_view id_prefix);
char* write_hatch_fill(char* p, std::string_view id_prefix);

// One stacked chart: its value axis, a <g class="series"> per series in
// its colour, the hatch over the period still running. colours as
// series_colours() gives them.
struct Panel {
  std::string_view name;  // "bytes" or "files"
  std::string_view label;
  int top;
  int height;
  bool bytes;
};
void panel(ReportStream& out, const ChartData& chart, const ChartInfo& info,
           const std::vector<std::string_view>& colours, const Panel& panel);

}  // namespace orven::svg
