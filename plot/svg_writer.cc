#include "plot/svg_writer.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <string_view>
#include <vector>

#include "common/day_calendar.h"
#include "common/text.h"
#include "plot/axis.h"
#include "plot/chart_text.h"

namespace orven {
namespace {

// Paul Tol's "muted" scheme, told apart with every common colour-vision
// deficiency; grey for "other".
constexpr std::array<std::string_view, KEEP_MAX> PALETTE = {"#CC6677", "#332288", "#DDCC77",
                                                            "#117733", "#88CCEE", "#882255",
                                                            "#44AA99", "#999933", "#AA4499"};
constexpr std::string_view OTHER_COLOUR = "#BBBBBB";

// Layout, in pixels.
constexpr int WIDTH = 960;
constexpr int LEFT = 110;  // room for the value labels
constexpr int PLOT_WIDTH = 820;
constexpr int TITLE_Y = 30;
constexpr int SUBTITLE_Y = 50;
constexpr int BYTES_TOP = 88;
constexpr int BYTES_HEIGHT = 200;
constexpr int FILES_TOP = 328;
constexpr int FILES_HEIGHT = 140;
constexpr int DATES_Y = FILES_TOP + FILES_HEIGHT + 18;
constexpr int LEGEND_Y = DATES_Y + 34;
constexpr int ROW_HEIGHT = 18;
constexpr int NAME_X = LEFT + 20;
constexpr int FILES_X = 560;
constexpr int BYTES_X = 700;
constexpr int EMPTY_HEIGHT = 160;
constexpr double DATE_LABEL_WIDTH = 76;  // "28 Aug 1997" and some room
constexpr double TICK_LABEL_WIDTH = 60;  // "Aug 1997" and some room
constexpr double GAP_FROM = 4;           // periods narrower than this get no gap
constexpr double AREA_BELOW = 2;         // bars narrower than this: an area
constexpr std::uint64_t VALUE_STEPS = 4;

// Each piece of the file is built in place in the stream's buffer, which
// has ReportStream::LINE_ROOM characters free from begin_line() on. Every
// piece here stays well under that (the longest is a legend name: 40 tag
// bytes of up to 6 characters each, and its markup).
constexpr std::size_t PIECE_MAX = 400;
static_assert(PIECE_MAX <= ReportStream::LINE_ROOM);

void end_piece(ReportStream& out, [[maybe_unused]] const char* start, char* end) {
  assert(static_cast<std::size_t>(end - start) <= PIECE_MAX);
  out.end_line(end);
}

std::string_view colour_of(const Series& series, std::size_t index) {
  return series.other ? OTHER_COLOUR : PALETTE[index % PALETTE.size()];
}

std::string_view group_word(GroupBy group_by) {
  return group_by == GroupBy::area ? "area" : "uplink";
}

std::string_view display_name(const Series& series) {
  return trim_right(series.name);
}

char* put_int(char* out, std::uint64_t value) {
  return write_decimal(out, value);
}

// <text x=".." y=".."[ attributes]>
char* open_text(char* p, double x, double y, std::string_view attributes = {}) {
  p = write_text(p, "<text x=\"");
  p = write_coord(p, x);
  p = write_text(p, "\" y=\"");
  p = write_coord(p, y);
  *p++ = '"';
  p = write_text(p, attributes);
  *p++ = '>';
  return p;
}

char* close_text(char* p) {
  return write_text(p, "</text>\n");
}

void line(ReportStream& out, double x1, double y1, double x2, double y2, std::string_view colour) {
  char* start = out.begin_line();
  char* p = start;
  p = write_text(p, "<line x1=\"");
  p = write_coord(p, x1);
  p = write_text(p, "\" y1=\"");
  p = write_coord(p, y1);
  p = write_text(p, "\" x2=\"");
  p = write_coord(p, x2);
  p = write_text(p, "\" y2=\"");
  p = write_coord(p, y2);
  p = write_text(p, "\" stroke=\"");
  p = write_text(p, colour);
  p = write_text(p, "\"/>\n");
  end_piece(out, start, p);
}

// "Orven traffic by area, 1 Aug 1997 – 17 Aug 1997"
char* write_title_text(char* p, const ChartData& chart, const ChartInfo& info) {
  p = write_text(p, "Orven traffic by ");
  p = write_text(p, group_word(info.group_by));
  if (!chart.periods.empty()) {
    p = write_text(p, ", ");
    p = write_long_date(p, chart.periods.front().start);
    p = write_text(p, " &#8211; ");
    p = write_long_date(p, date_minus_days(chart.periods.back().end, 1));
  }
  return p;
}

void header(ReportStream& out, const ChartData& chart, const ChartInfo& info, int height) {
  char* start = out.begin_line();
  char* p = start;
  p = write_text(p,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"");
  p = put_int(p, WIDTH);
  p = write_text(p, "\" height=\"");
  p = put_int(p, static_cast<std::uint64_t>(height));
  p = write_text(p, "\" viewBox=\"0 0 ");
  p = put_int(p, WIDTH);
  *p++ = ' ';
  p = put_int(p, static_cast<std::uint64_t>(height));
  p = write_text(p, "\" font-family=\"sans-serif\" font-size=\"12\" fill=\"#222222\">\n");
  end_piece(out, start, p);
  p = start = out.begin_line();
  p = write_text(p, "<title>");
  p = write_title_text(p, chart, info);
  p = write_text(p, "</title>\n<rect width=\"100%\" height=\"100%\" fill=\"#FFFFFF\"/>\n");
  end_piece(out, start, p);
  p = start = out.begin_line();
  p = open_text(p, 20, TITLE_Y, " font-size=\"16\" font-weight=\"bold\"");
  p = write_title_text(p, chart, info);
  p = close_text(p);
  end_piece(out, start, p);
}

// "3 periods of 7 days; 12 files, 13,309,442 bytes"
void subtitle(ReportStream& out, const ChartData& chart, const ChartInfo& info) {
  std::uint64_t files = 0, bytes = 0;
  for (const Series& s : chart.series) {
    files += s.files;
    bytes += s.bytes;
  }
  char* start = out.begin_line();
  char* p = start;
  p = open_text(p, 20, SUBTITLE_Y, " fill=\"#555555\"");
  p = put_int(p, chart.periods.size());
  p = write_text(p, chart.periods.size() == 1 ? " period of " : " periods of ");
  p = put_int(p, info.period_days);
  p = write_text(p, info.period_days == 1 ? " day; " : " days; ");
  p = write_thousands(p, files);
  p = write_text(p, files == 1 ? " file, " : " files, ");
  p = write_thousands(p, bytes);
  p = write_text(p, " bytes");
  p = close_text(p);
  end_piece(out, start, p);
}

struct Panel {
  std::string_view name;  // "bytes" or "files"
  std::string_view label;
  int top;
  int height;
  bool bytes;
};

std::uint64_t value_at(const ChartData& chart, const Panel& panel, std::size_t p, std::size_t s) {
  return panel.bytes ? chart.bytes_at(p, s) : chart.files_at(p, s);
}

// Series s as a stacked area over the middles of the periods: its top edge
// from left to right, then the top of the series below back. Its tooltip
// is the series' totals, a tooltip per period being too small to point at.
void area_path(ReportStream& out, const ChartData& chart, const ChartInfo& info, const Panel& panel,
               std::size_t s, double slot, double base, double per_unit,
               const std::vector<std::uint64_t>& below, std::vector<std::uint64_t>& stacked) {
  const std::size_t periods = chart.periods.size();
  const auto point = [&](char* p, std::size_t k, std::uint64_t v) {
    p = write_coord(p, LEFT + (static_cast<double>(k) + 0.5) * slot);
    *p++ = ' ';
    return write_coord(p, base - static_cast<double>(v) * per_unit);
  };
  char* start = out.begin_line();
  char* p = write_text(start, "<path d=\"M");
  end_piece(out, start, p);
  for (std::size_t k = 0; k < periods; ++k) {
    stacked[k] += value_at(chart, panel, k, s);
    p = start = out.begin_line();
    p = point(p, k, stacked[k]);
    *p++ = k + 1 == periods ? ' ' : 'L';
    end_piece(out, start, p);
  }
  for (std::size_t k = periods; k-- > 0;) {
    p = start = out.begin_line();
    *p++ = 'L';
    p = point(p, k, below[k]);
    end_piece(out, start, p);
  }
  const Series& series = chart.series[s];
  p = start = out.begin_line();
  p = write_text(p, "Z\"><title>");
  p = write_xml_text(p, display_name(series), info.code_page);
  end_piece(out, start, p);
  p = start = out.begin_line();
  p = write_text(p, ": ");
  p = write_thousands(p, series.files);
  p = write_text(p, series.files == 1 ? " file, " : " files, ");
  p = write_thousands(p, series.bytes);
  p = write_text(p, " bytes in all</title></path>\n");
  end_piece(out, start, p);
}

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

// Whether period k is the one still running: cut short by the day after
// today, not by its length (the period of no days is not one).
bool running(const Period& period, const ChartInfo& info) {
  const int days = days_between(period.end, period.start);
  return period.end == date_plus_days(info.today, 1) && days > 0 && days < info.period_days;
}

// The period still running, if one is: periods.size() when none.
std::size_t running_period(const ChartData& chart, const ChartInfo& info) {
  for (std::size_t k = chart.periods.size(); k-- > 0;) {
    if (running(chart.periods[k], info)) return k;
  }
  return chart.periods.size();
}

// "1 Aug 1997 &#8211; 7 Aug 1997", or the one day of a period of one or none.
char* write_period(char* p, const Period& period) {
  p = write_long_date(p, period.start);
  if (days_between(period.end, period.start) > 1) {
    p = write_text(p, " &#8211; ");
    p = write_long_date(p, date_minus_days(period.end, 1));
  }
  return p;
}

// The tooltip of a bar segment: "1 Aug 1997 – 7 Aug 1997, NODELIST: 2 files,
// 2,100 bytes", in three pieces to stay within the stream's room.
void segment_title(ReportStream& out, const ChartData& chart, const ChartInfo& info, std::size_t k,
                   std::size_t s) {
  char* start = out.begin_line();
  char* p = start;
  p = write_text(p, "<title>");
  p = write_period(p, chart.periods[k]);
  if (running(chart.periods[k], info)) p = write_text(p, " (still running)");
  p = write_text(p, ", ");
  end_piece(out, start, p);
  p = start = out.begin_line();
  p = write_xml_text(p, display_name(chart.series[s]), info.code_page);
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

// One stacked chart: grid with value labels, a <g> per series, base line.
// A bar per period with a tooltip each; when bars would be thinner than
// AREA_BELOW, a stacked area per series instead, its tooltip the series'
// totals.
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

// Where a panel's bars go: the width of a period, the gap between bars,
// the base line and the height of one unit of value.
struct BarGeometry {
  double slot = 0;
  double gap = 0;
  double base = 0;
  double per_unit = 0;
};

// Series s's bars, each on the ones of the series before it (stacked).
void series_bars(ReportStream& out, const ChartData& chart, const ChartInfo& info,
                 const Panel& panel, std::size_t s, const BarGeometry& bars,
                 std::vector<std::uint64_t>& stacked) {
  for (std::size_t k = 0; k < chart.periods.size(); ++k) {
    const std::uint64_t value = value_at(chart, panel, k, s);
    if (value == 0) continue;
    const double x = LEFT + static_cast<double>(k) * bars.slot + bars.gap / 2;
    const double y0 = bars.base - static_cast<double>(stacked[k]) * bars.per_unit;
    stacked[k] += value;
    const double y1 = bars.base - static_cast<double>(stacked[k]) * bars.per_unit;
    char* start = out.begin_line();
    char* p = start;
    p = write_text(
        p, running(chart.periods[k], info) ? "<path fill-opacity=\"0.45\" d=\"M" : "<path d=\"M");
    p = write_coord(p, x);
    *p++ = ' ';
    p = write_coord(p, y0);
    *p++ = 'V';
    p = write_coord(p, y1);
    *p++ = 'H';
    p = write_coord(p, x + bars.slot - bars.gap);
    *p++ = 'V';
    p = write_coord(p, y0);
    p = write_text(p, "Z\">");
    end_piece(out, start, p);
    segment_title(out, chart, info, k, s);
  }
}

// An area has no bar of its own to draw lighter: a veil over the period
// still running, which lets the pointer through to the tooltips.
void running_veil(ReportStream& out, const Panel& panel, std::size_t open, double slot) {
  char* start = out.begin_line();
  char* p = start;
  p = write_text(p, "<rect x=\"");
  p = write_coord(p, LEFT + static_cast<double>(open) * slot);
  p = write_text(p, "\" y=\"");
  p = write_coord(p, panel.top);
  p = write_text(p, "\" width=\"");
  p = write_coord(p, slot);
  p = write_text(p, "\" height=\"");
  p = write_coord(p, panel.height);
  p = write_text(p, "\" fill=\"#FFFFFF\" fill-opacity=\"0.55\" pointer-events=\"none\"/>\n");
  end_piece(out, start, p);
}

void panel(ReportStream& out, const ChartData& chart, const ChartInfo& info, const Panel& panel) {
  const std::size_t periods = chart.periods.size();
  std::vector<std::uint64_t> stacked(periods, 0);
  std::uint64_t max = 0;
  for (std::size_t p = 0; p < periods; ++p) {
    for (std::size_t s = 0; s < chart.series.size(); ++s)
      stacked[p] += value_at(chart, panel, p, s);
    if (stacked[p] > max) max = stacked[p];
  }
  const ValueScale scale = value_scale(max, VALUE_STEPS);
  const AxisUnit unit = axis_unit(scale, panel.bytes ? BYTE_UNITS_FROM : COUNT_UNITS_FROM);
  BarGeometry bars;
  bars.base = panel.top + panel.height;
  bars.per_unit = panel.height / static_cast<double>(scale.top);
  value_axis(out, panel, scale, unit, bars.base, bars.per_unit);

  bars.slot = PLOT_WIDTH / static_cast<double>(periods);
  const bool area = bars.slot < AREA_BELOW;
  bars.gap = bars.slot >= GAP_FROM ? bars.slot * 0.2 : 0;
  std::fill(stacked.begin(), stacked.end(), 0);
  std::vector<std::uint64_t> below;
  for (std::size_t s = 0; s < chart.series.size(); ++s) {
    char* start = out.begin_line();
    char* p = start;
    p = write_text(p, "<g class=\"series\" id=\"");
    p = write_text(p, panel.name);
    *p++ = '-';
    p = put_int(p, s);
    p = write_text(p, "\" fill=\"");
    p = write_text(p, colour_of(chart.series[s], s));
    p = write_text(p, "\">\n");
    end_piece(out, start, p);
    if (area) {
      below = stacked;
      area_path(out, chart, info, panel, s, bars.slot, bars.base, bars.per_unit, below, stacked);
    } else {
      series_bars(out, chart, info, panel, s, bars, stacked);
    }
    out.put("</g>\n");
  }
  if (const std::size_t open = running_period(chart, info); area && open < periods) {
    running_veil(out, panel, open, bars.slot);
  }
  line(out, LEFT, bars.base, LEFT + PLOT_WIDTH, bars.base, "#555555");
}

void date_tick(ReportStream& out, double x, std::string_view attributes, auto&& write_label) {
  const double base = FILES_TOP + FILES_HEIGHT;
  line(out, x, base, x, base + 5, "#555555");
  char* start = out.begin_line();
  char* p = start;
  p = open_text(p, x, DATES_Y, attributes);
  p = write_label(p);
  p = close_text(p);
  end_piece(out, start, p);
}

// "Aug 1997", or "1997" for ticks of years.
char* write_tick_label(char* p, rec_date tick, const TimeTicks& ticks) {
  if (ticks.unit == TickUnit::week) return write_long_date(p, tick);
  if (ticks.unit != TickUnit::year) {
    p = write_text(p, month_name(tick.month));
    *p++ = ' ';
  }
  return write_decimal(p, tick.year);
}

// The start date under every period while each has room for its label;
// otherwise ticks on calendar boundaries (weeks, months, quarters, years)
// that suit the span, placed within their period by the day, and none
// closer to the last than a label's width.
void date_labels(ReportStream& out, const ChartData& chart) {
  constexpr std::string_view ATTRIBUTES = " text-anchor=\"middle\" font-size=\"11\"";
  const std::size_t periods = chart.periods.size();
  const double slot = PLOT_WIDTH / static_cast<double>(periods);
  if (label_every(slot, DATE_LABEL_WIDTH) == 1) {
    for (std::size_t k = 0; k < periods; ++k) {
      date_tick(out, LEFT + static_cast<double>(k) * slot, ATTRIBUTES,
                [&](char* p) { return write_long_date(p, chart.periods[k].start); });
    }
    return;
  }
  // The period of no days at the end, if there is one, holds no date.
  std::size_t last = periods - 1;
  while (last > 0 && days_between(chart.periods[last].end, chart.periods[last].start) <= 0) --last;
  const int first_day = to_day_number(chart.periods.front().start);
  const int end_day = to_day_number(chart.periods[last].end);
  const TimeTicks ticks =
      time_ticks(end_day - first_day, PLOT_WIDTH, DATE_LABEL_WIDTH, TICK_LABEL_WIDTH);
  const double label_width = ticks.unit == TickUnit::week ? DATE_LABEL_WIDTH : TICK_LABEL_WIDTH;
  double last_x = -label_width;
  std::size_t k = 0;
  for (rec_date tick = first_tick(chart.periods.front().start, ticks);
       tick.year <= chart.periods[last].end.year && to_day_number(tick) < end_day;
       tick = next_tick(tick, ticks)) {
    const int day = to_day_number(tick);
    while (k < last && to_day_number(chart.periods[k].end) <= day) ++k;
    const int start_day = to_day_number(chart.periods[k].start);
    const int length = to_day_number(chart.periods[k].end) - start_day;
    if (length <= 0 || day < start_day) continue;
    const double x =
        LEFT + slot * (static_cast<double>(k) + static_cast<double>(day - start_day) / length);
    if (x - last_x < label_width || x + label_width / 2 > WIDTH) continue;
    date_tick(out, x, ATTRIBUTES, [&](char* p) { return write_tick_label(p, tick, ticks); });
    last_x = x;
  }
}

void legend_row(ReportStream& out, double y, std::string_view colour, std::string_view name,
                const CodePage& code_page, std::uint64_t files, std::uint64_t bytes,
                std::string_view style) {
  char* start = out.begin_line();
  char* p = start;
  p = write_text(p, "<g class=\"legend\"><rect x=\"");
  p = write_coord(p, LEFT);
  p = write_text(p, "\" y=\"");
  p = write_coord(p, y - 10);
  p = write_text(p, "\" width=\"12\" height=\"12\" fill=\"");
  p = write_text(p, colour);
  p = write_text(p, "\"/>");
  end_piece(out, start, p);
  p = start = out.begin_line();
  p = open_text(p, NAME_X, y, style);
  p = write_xml_text(p, name, code_page);
  p = write_text(p, "</text>");
  end_piece(out, start, p);
  p = start = out.begin_line();
  p = open_text(p, FILES_X, y, " text-anchor=\"end\"");
  p = write_thousands(p, files);
  p = write_text(p, "</text>");
  p = open_text(p, BYTES_X, y, " text-anchor=\"end\"");
  p = write_thousands(p, bytes);
  p = write_text(p, "</text></g>\n");
  end_piece(out, start, p);
}

void legend(ReportStream& out, const ChartData& chart, const ChartInfo& info) {
  char* start = out.begin_line();
  char* p = start;
  constexpr std::string_view HEAD = " font-weight=\"bold\" fill=\"#555555\"";
  p = open_text(p, NAME_X, LEGEND_Y, HEAD);
  p = write_text(p, group_word(info.group_by));
  p = close_text(p);
  p = open_text(p, FILES_X, LEGEND_Y, " text-anchor=\"end\" font-weight=\"bold\" fill=\"#555555\"");
  p = write_text(p, "files");
  p = close_text(p);
  p = open_text(p, BYTES_X, LEGEND_Y, " text-anchor=\"end\" font-weight=\"bold\" fill=\"#555555\"");
  p = write_text(p, "bytes");
  p = close_text(p);
  end_piece(out, start, p);

  std::uint64_t files = 0, bytes = 0;
  double y = LEGEND_Y + ROW_HEIGHT;
  for (std::size_t s = 0; s < chart.series.size(); ++s, y += ROW_HEIGHT) {
    const Series& series = chart.series[s];
    legend_row(out, y, colour_of(series, s), display_name(series), info.code_page, series.files,
               series.bytes, series.other ? " font-style=\"italic\"" : "");
    files += series.files;
    bytes += series.bytes;
  }
  p = start = out.begin_line();
  p = open_text(p, NAME_X, y, " font-weight=\"bold\"");
  p = write_text(p, "total");
  p = write_text(p, "</text>");
  p = open_text(p, FILES_X, y, " text-anchor=\"end\" font-weight=\"bold\"");
  p = write_thousands(p, files);
  p = write_text(p, "</text>");
  p = open_text(p, BYTES_X, y, " text-anchor=\"end\" font-weight=\"bold\"");
  p = write_thousands(p, bytes);
  p = close_text(p);
  end_piece(out, start, p);

  // A short last bar is a period cut short, not a drop in traffic.
  const std::size_t open = running_period(chart, info);
  if (open == chart.periods.size()) return;
  y += ROW_HEIGHT;
  p = start = out.begin_line();
  p = write_text(p, "<g class=\"running\"><rect x=\"");
  p = write_coord(p, LEFT);
  p = write_text(p, "\" y=\"");
  p = write_coord(p, y - 10);
  p = write_text(p, "\" width=\"12\" height=\"12\" fill=\"#555555\" fill-opacity=\"0.45\"/>");
  p = open_text(p, NAME_X, y, " fill=\"#555555\"");
  p = write_text(p, "lighter: ");
  p = write_period(p, chart.periods[open]);
  p = write_text(p, ", a period still running");
  p = write_text(p, "</text></g>\n");
  end_piece(out, start, p);
}

void no_traffic(ReportStream& out, const ChartData& chart) {
  char* start = out.begin_line();
  char* p = start;
  p = open_text(p, WIDTH / 2.0, 110, " text-anchor=\"middle\" font-size=\"14\"");
  p = write_text(p, chart.periods.empty()
                        ? "No traffic: the statistics file holds no records."
                        : "No traffic: no record matches the masks and the time period.");
  p = close_text(p);
  end_piece(out, start, p);
}

}  // namespace

void write_svg(ReportStream& out, const ChartData& chart, const ChartInfo& info) {
  if (chart.series.empty()) {
    header(out, chart, info, EMPTY_HEIGHT);
    no_traffic(out, chart);
  } else {
    const std::size_t notes = running_period(chart, info) != chart.periods.size() ? 1 : 0;
    const int height =
        LEGEND_Y + ROW_HEIGHT * static_cast<int>(chart.series.size() + 1 + notes) + ROW_HEIGHT;
    header(out, chart, info, height);
    subtitle(out, chart, info);
    panel(out, chart, info, {"bytes", "Bytes per period", BYTES_TOP, BYTES_HEIGHT, true});
    panel(out, chart, info, {"files", "Files per period", FILES_TOP, FILES_HEIGHT, false});
    date_labels(out, chart);
    legend(out, chart, info);
  }
  out.put("</svg>\n");
}

}  // namespace orven
