// A panel of the chart: the value axis, the series stacked, the period
// still running hatched. Up to one period per pixel each is a bar with its
// tooltip; beyond, the periods are consolidated into columns of a pixel
// (plot/columns.h), the average stacked and the busiest period drawn as a
// line, so that no number of periods gives aliasing.
#include <algorithm>
#include <array>
#include <vector>

#include "common/day_calendar.h"
#include "plot/axis.h"
#include "plot/columns.h"
#include "plot/svg_parts.h"

namespace orven::svg {
namespace {

constexpr double GAP_FROM = 4;     // periods narrower than this get no gap
constexpr double RUNNING_MIN = 8;  // the hatch stays visible on thin periods
constexpr std::uint64_t VALUE_STEPS = 4;
constexpr std::string_view BUSIEST_COLOUR = "#444444";

// Bytes in decimal units, said in the axis title; files in thousands and
// up only from 10,000, where four digits stop being easy to read.
constexpr std::array<std::string_view, 7> BYTE_UNITS = {"bytes", "kB", "MB", "GB",
                                                        "TB",    "PB", "EB"};
constexpr std::array<std::string_view, 7> BYTE_POWERS = {"",      "10^3",  "10^6", "10^9",
                                                         "10^12", "10^15", "10^18"};
constexpr std::array<std::string_view, 7> COUNT_UNITS = {"", "k", "M", "G", "T", "P", "E"};
constexpr std::array<std::string_view, 7> COUNT_WORDS = {
    "", "thousands", "millions", "billions", "trillions", "quadrillions", "quintillions"};
constexpr std::uint64_t BYTE_UNITS_FROM = 1000;
constexpr std::uint64_t COUNT_UNITS_FROM = 10000;

// "Bytes per period, MB (10^6 bytes)", "Files per period, k (thousands)"
char* write_axis_title(char* p, const Panel& panel, const AxisUnit& unit) {
  p = write_text(p, panel.label);
  if (unit.power == 0) return p;
  p = write_text(p, ", ");
  if (panel.bytes) {
    p = write_text(p, BYTE_UNITS[unit.power]);
    p = write_text(p, " (");
    p = write_text(p, BYTE_POWERS[unit.power]);
    p = write_text(p, " bytes)");
  } else {
    p = write_text(p, COUNT_UNITS[unit.power]);
    p = write_text(p, " (");
    p = write_text(p, COUNT_WORDS[unit.power]);
    *p++ = ')';
  }
  return p;
}

// The panel's title and its value axis, a grid line at each step.
void value_axis(ReportStream& out, const Panel& panel, const ValueScale& scale,
                const AxisUnit& unit, double base, double per_unit) {
  char* start = out.begin_line();
  char* p = start;
  p = open_text(p, LEFT, panel.top - 10, " font-weight=\"bold\"");
  p = write_axis_title(p, panel, unit);
  p = close_text(p);
  end_piece(out, start, p);
  for (std::uint64_t v = 0; v <= scale.top; v += scale.step) {
    const double y = base - static_cast<double>(v) * per_unit;
    if (v != 0) line(out, LEFT, y, LEFT + PLOT_WIDTH, y, "#DDDDDD");
    p = start = out.begin_line();
    p = open_text(p, LEFT - 8, y + 4, " text-anchor=\"end\" font-size=\"11\" fill=\"#555555\"");
    p = write_scaled(p, v, unit);
    if (v != 0) {
      p = write_text(p, panel.bytes ? " " : "");
      p = write_text(p, panel.bytes ? BYTE_UNITS[unit.power] : COUNT_UNITS[unit.power]);
    }
    p = close_text(p);
    end_piece(out, start, p);
    if (scale.top - v < scale.step) break;  // no overflow past the top
  }
}

// Where a panel's shapes go: the width of a column, the gap between bars,
// the base line and the height of one unit of value.
struct Geometry {
  double slot = 0;
  double gap = 0;
  double base = 0;
  double per_unit = 0;
  double y(double value) const { return base - value * per_unit; }
};

std::uint64_t value_at(const ChartData& chart, const Panel& panel, std::size_t k, std::size_t s) {
  return panel.bytes ? chart.bytes_at(k, s) : chart.files_at(k, s);
}

// The tooltip of a bar segment: "1 Aug 1997 – 7 Aug 1997, NODELIST: 2 files,
// 2,100 bytes", in three pieces to stay within the stream's room.
void segment_title(ReportStream& out, const ChartData& chart, const CodePage& code_page,
                   bool running, std::size_t k, std::size_t s) {
  char* start = out.begin_line();
  char* p = start;
  p = write_text(p, "<title>");
  p = write_period(p, chart.periods[k]);
  if (running) p = write_text(p, " (still running)");
  p = write_text(p, ", ");
  end_piece(out, start, p);
  p = start = out.begin_line();
  p = write_xml_text(p, display_name(chart.series[s]), code_page);
  end_piece(out, start, p);
  const std::uint64_t files = chart.files_at(k, s);
  p = start = out.begin_line();
  p = write_text(p, ": ");
  p = write_thousands(p, files);
  p = write_text(p, files == 1 ? " file, " : " files, ");
  p = write_thousands(p, chart.bytes_at(k, s));
  p = write_text(p, " bytes</title></path>\n");
  end_piece(out, start, p);
}

// M x y0 V y1 H x2 V y0 Z: a box from one stacked height to the next.
char* write_box(char* p, double x, double x2, double y0, double y1) {
  *p++ = 'M';
  p = write_coord(p, x);
  *p++ = ' ';
  p = write_coord(p, y0);
  *p++ = 'V';
  p = write_coord(p, y1);
  *p++ = 'H';
  p = write_coord(p, x2);
  *p++ = 'V';
  p = write_coord(p, y0);
  *p++ = 'Z';
  return p;
}

// Series s's bars, one a period, each on the ones of the series before it.
void series_bars(ReportStream& out, const ChartData& chart, const CodePage& code_page,
                 const Panel& panel, std::size_t s, std::size_t running, const Geometry& g,
                 std::vector<double>& stacked) {
  for (std::size_t k = 0; k < chart.periods.size(); ++k) {
    const std::uint64_t value = value_at(chart, panel, k, s);
    if (value == 0) continue;
    const double x = LEFT + static_cast<double>(k) * g.slot + g.gap / 2;
    const double y0 = g.y(stacked[k]);
    stacked[k] += static_cast<double>(value);
    char* start = out.begin_line();
    char* p = write_text(start, "<path d=\"");
    p = write_box(p, x, x + g.slot - g.gap, y0, g.y(stacked[k]));
    p = write_text(p, "\">");
    end_piece(out, start, p);
    segment_title(out, chart, code_page, k == running, k, s);
  }
}

// Series s's consolidated columns, one path of a box per column, its
// tooltip the series' totals: a pixel is too small to point at.
void series_columns(ReportStream& out, const ChartData& chart, const CodePage& code_page,
                    const Columns& columns, std::size_t s, const Geometry& g,
                    std::vector<double>& stacked) {
  char* start = out.begin_line();
  char* p = write_text(start, "<path d=\"");
  end_piece(out, start, p);
  for (std::size_t c = 0; c < columns.spans.size(); ++c) {
    const double value = columns.average_at(c, s);
    if (value == 0) continue;
    const double y0 = g.y(stacked[c]);
    stacked[c] += value;
    const double x = LEFT + static_cast<double>(c) * g.slot;
    p = start = out.begin_line();
    p = write_box(p, x, x + g.slot, y0, g.y(stacked[c]));
    end_piece(out, start, p);
  }
  const Series& series = chart.series[s];
  p = start = out.begin_line();
  p = write_text(p, "\"><title>");
  p = write_xml_text(p, display_name(series), code_page);
  end_piece(out, start, p);
  p = start = out.begin_line();
  p = write_text(p, ": ");
  p = write_thousands(p, series.files);
  p = write_text(p, series.files == 1 ? " file, " : " files, ");
  p = write_thousands(p, series.bytes);
  p = write_text(p, " bytes in all</title></path>\n");
  end_piece(out, start, p);
}

// The busiest period of each column, as a line over the averages.
void busiest_line(ReportStream& out, const Columns& columns, const Geometry& g) {
  char* start = out.begin_line();
  char* p = write_text(start, "<path class=\"busiest\" fill=\"none\" stroke=\"");
  p = write_text(p, BUSIEST_COLOUR);
  p = write_text(p, "\" stroke-width=\"0.7\" d=\"M");
  p = write_coord(p, LEFT);
  *p++ = ' ';
  p = write_coord(p, g.y(static_cast<double>(columns.busiest[0])));
  end_piece(out, start, p);
  for (std::size_t c = 0; c < columns.spans.size(); ++c) {
    p = start = out.begin_line();
    *p++ = 'V';
    p = write_coord(p, g.y(static_cast<double>(columns.busiest[c])));
    *p++ = 'H';
    p = write_coord(p, LEFT + static_cast<double>(c + 1) * g.slot);
    end_piece(out, start, p);
  }
  out.put("\"><title>the busiest period of each column</title></path>\n");
}

// The hatch over the bar or column of the period still running, the full
// height of the panel so that a period begun today is marked too; at least
// RUNNING_MIN wide, reaching back from the period's right edge.
void running_hatch(ReportStream& out, const Panel& panel, const Columns& columns,
                   std::size_t running, const Geometry& g, std::string_view id_prefix) {
  std::size_t c = 0;
  while (c + 1 < columns.spans.size() &&
         columns.spans[c].first + columns.spans[c].count <= running) {
    ++c;
  }
  const double right = LEFT + static_cast<double>(c + 1) * g.slot - g.gap / 2;
  const double width = std::min(std::max(g.slot - g.gap, RUNNING_MIN), right - LEFT);
  char* start = out.begin_line();
  char* p = start;
  p = write_text(p, "<rect class=\"running\" x=\"");
  p = write_coord(p, right - width);
  p = write_text(p, "\" y=\"");
  p = write_coord(p, panel.top);
  p = write_text(p, "\" width=\"");
  p = write_coord(p, width);
  p = write_text(p, "\" height=\"");
  p = write_coord(p, panel.height);
  p = write_text(p, "\" fill=\"");
  p = write_hatch_fill(p, id_prefix);
  p = write_text(p, "\" pointer-events=\"none\"/>\n");
  end_piece(out, start, p);
}

void open_series(ReportStream& out, const Panel& panel, std::size_t s, std::string_view colour,
                 bool crisp, std::string_view id_prefix) {
  char* start = out.begin_line();
  char* p = start;
  p = write_text(p, "<g class=\"series\" id=\"");
  p = write_text(p, id_prefix);
  p = write_text(p, panel.name);
  *p++ = '-';
  p = write_decimal(p, s);
  p = write_text(p, "\" fill=\"");
  p = write_text(p, colour);
  // Bars and columns of a pixel or two: on whole pixels, so that no seam
  // of blended edges shows between them.
  p = write_text(p, crisp ? "\" shape-rendering=\"crispEdges\">\n" : "\">\n");
  end_piece(out, start, p);
}

}  // namespace

void panel(ReportStream& out, const ChartData& chart, const ChartInfo& info,
           const std::vector<std::string_view>& colours, const Panel& panel) {
  const std::size_t series = chart.series.size();
  const Columns columns = consolidate(panel.bytes ? chart.bytes : chart.files, series,
                                      plan_columns(chart.periods.size(), PLOT_WIDTH));
  const bool consolidated = columns.spans.size() < chart.periods.size();
  const ValueScale scale = value_scale(columns.top, VALUE_STEPS);
  const AxisUnit unit = axis_unit(scale, panel.bytes ? BYTE_UNITS_FROM : COUNT_UNITS_FROM);
  Geometry g;
  g.base = panel.top + panel.height;
  g.per_unit = panel.height / static_cast<double>(scale.top);
  g.slot = PLOT_WIDTH / static_cast<double>(columns.spans.size());
  g.gap = g.slot >= GAP_FROM ? g.slot * 0.2 : 0;
  value_axis(out, panel, scale, unit, g.base, g.per_unit);

  const std::size_t running = running_period(chart);
  std::vector<double> stacked(columns.spans.size(), 0);
  for (std::size_t s = 0; s < series; ++s) {
    open_series(out, panel, s, colours[s], g.gap == 0, info.id_prefix);
    if (consolidated) {
      series_columns(out, chart, info.code_page, columns, s, g, stacked);
    } else {
      series_bars(out, chart, info.code_page, panel, s, running, g, stacked);
    }
    out.put("</g>\n");
  }
  if (consolidated) busiest_line(out, columns, g);
  if (running < chart.periods.size())
    running_hatch(out, panel, columns, running, g, info.id_prefix);
  line(out, LEFT, g.base, LEFT + PLOT_WIDTH, g.base, "#555555");
}

}  // namespace orven::svg
