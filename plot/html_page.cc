/*
 * Writes the page strictly from top to bottom into one ReportStream, with no second pass. Fixed
 * markup goes out through put; lines holding values are built in the stream's buffer between
 * begin_line and end_piece. The charts pass through fold_groups to write_svg, while the tables and
 * the quiet list are computed by top_tables and quiet_areas just before they are written. Each
 * section closes the elements it opens, except that write_head leaves the body open for the footer
 * to close.
 */
#include "plot/html_page.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <string_view>

#include "common/text.h"
#include "plot/calendar.h"
#include "plot/chart_data.h"
#include "plot/chart_text.h"
#include "plot/html_style.h"
#include "plot/page_tables.h"
#include "plot/svg_writer.h"

namespace orven {
namespace {

// Every piece is built in place in the stream's buffer (a table row's name:
// 40 tag bytes of up to XML_TEXT_GROWTH characters, and its markup).
constexpr std::size_t PIECE_MAX = 400;
static_assert(PIECE_MAX <= ReportStream::LINE_ROOM);
static_assert(AREATAG_SIZE * XML_TEXT_GROWTH + 100 <= PIECE_MAX);

// Ends a piece begun with begin_line. The assert measures bytes already written, so it checks the
// PIECE_MAX bound rather than enforcing it; with NDEBUG it vanishes and start goes unused.
void end_piece(ReportStream& out, [[maybe_unused]] const char* start, char* end) {
  assert(static_cast<std::size_t>(end - start) <= PIECE_MAX);
  out.end_line(end);
}

// These must agree with the viewBox written in write_trend and with the size of svg.trend in
// PAGE_STYLE, which repeat 96 and 20 as text.
constexpr int TREND_WIDTH = 96;
constexpr int TREND_HEIGHT = 20;

std::string_view group_words(GroupBy g) {
  return g == GroupBy::area ? "areas" : "uplinks";
}

struct ChartPlace {
  std::string_view id;  // also the prefix of the chart's own ids
  std::string_view heading;
};
// Indexed by the value of PageChart, so the order here must follow that enum. Each id ends in a
// hyphen, which write_charts cuts off for the figure's own id.
constexpr std::array<ChartPlace, PAGE_CHARTS> CHART_PLACES = {{
    {"day-", "Per day, the last two months"},
    {"week-", "Per week, the last two years"},
    {"month-", "Per month, the whole file"},
    {"year-", "Per year"},
}};

// The policy blocks every kind of load by default; 'unsafe-inline' is there because the browser
// would otherwise ignore the style element that follows. Leaves html and body open.
void write_head(ReportStream& out) {
  out.put(
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'; img-src data:\">\n"
      "<title>File-echo traffic</title>\n<style>");
  out.put(PAGE_STYLE);
  out.put("</style>\n</head>\n<body>\n");
}

// The span of the file: its earliest counted day to its latest.
struct FileSpan {
  bool any = false;
  rec_date first;
  rec_date last;
};

// The end comes from the groups' last days, since the end of a period is exclusive and may lie
// past the last day counted. The check for empty vectors must come first: front() and the
// dereferenced max_element both need an element.
FileSpan file_span(const Traffic& all) {
  FileSpan span;
  if (all.periods.empty() || all.group_last_day.empty()) return span;
  span.any = true;
  span.first = all.periods.front().start;
  span.last =
      date_of_civil_day(*std::max_element(all.group_last_day.begin(), all.group_last_day.end()));
  return span;
}

void write_intro(ReportStream& out, const PageTraffic& traffic, const PageInfo& info) {
  out.put("<header>\n<h1>File-echo traffic</h1>\n");
  // Each write_ function returns the place after its last byte, which p carries on to the next;
  // start stays behind for the length check in end_piece.
  char* start = out.begin_line();
  char* p = write_text(start, "<p class=\"meta\">Made on ");
  p = write_long_date(p, info.today);
  p = write_text(p, " from ");
  p = write_thousands(p, info.records);
  p = write_text(p, info.records == 1 ? " record" : " records");
  // The area tables give the span, whichever grouping the charts use.
  const FileSpan span = file_span(*traffic.tables(GroupBy::area).all);
  if (span.any) {
    p = write_text(p, " received from ");
    p = write_long_date(p, span.first);
    p = write_text(p, " to ");
    p = write_long_date(p, span.last);
  }
  p = write_text(p, ".</p>\n");
  end_piece(out, start, p);
  const MaskInfo& areas = info.settings.area_masks;
  const MaskInfo& uplinks = info.settings.uplink_masks;
  if (areas.mask_count != 0 || uplinks.mask_count != 0) {
    out.put("<p class=\"meta\">Only the records the masks select are counted:");
    for (const MaskInfo* masks : {&areas, &uplinks}) {
      for (std::size_t k = 0; k < masks->mask_count; ++k) {
        p = start = out.begin_line();
        p = write_text(p, masks == &areas ? " area " : " uplink ");
        // Each mask is a piece of its own and is cut to AREATAG_SIZE bytes, so that even after
        // escaping it keeps to the bound asserted for PIECE_MAX. A longer mask is shown shortened.
        p = write_xml_text(p, masks->masks[k].substr(0, AREATAG_SIZE), info.code_page);
        end_piece(out, start, p);
      }
    }
    out.put(".</p>\n");
  }
  out.put("</header>\n");
}

void write_charts(ReportStream& out, const PageTraffic& traffic, const PageInfo& info) {
  out.put("<section>\n<h2>Traffic by ");
  out.put(info.settings.group_by == GroupBy::area ? "area" : "uplink");
  out.put("</h2>\n");
  for (std::size_t c = 0; c < PAGE_CHARTS; ++c) {
    const PlotSettings settings =
        page_chart_settings(info.settings, static_cast<PageChart>(c), info.today);
    // The number of groups to keep comes from the caller's settings, not from those derived for
    // this chart.
    const ChartData chart =
        fold_groups(traffic.chart(static_cast<PageChart>(c)), info.settings.keep);
    out.put("<figure id=\"");
    // "day-" loses its hyphen here and makes the figure id "daychart", while write_svg gets the
    // full "day-" as the prefix for the ids inside the chart.
    out.put(CHART_PLACES[c].id.substr(0, CHART_PLACES[c].id.size() - 1));
    out.put("chart\">\n<h3>");
    out.put(CHART_PLACES[c].heading);
    out.put("</h3>\n");
    write_svg(out, chart,
              {settings, info.today, info.code_page, SvgUse::embedded, CHART_PLACES[c].id});
    out.put("</figure>\n");
  }
  out.put("</section>\n");
}

// There is no default case, so a compiler that checks enum switches can point out a span added
// later. The return after the switch serves all_time.
std::string_view span_text(TableSpan span) {
  switch (span) {
    case TableSpan::last_7_days:
      return "the last 7 days";
    case TableSpan::last_30_days:
      return "the last 30 days";
    case TableSpan::all_time:
      break;
  }
  return "all time";
}

// A line of the row's bytes per week, scaled to its own busiest week.
char* write_trend(char* p, const TableRow& row) {
  const std::uint64_t top = *std::max_element(row.trend.begin(), row.trend.end());
  p = write_text(p,
                 "<td><svg class=\"trend\" viewBox=\"0 0 96 20\" role=\"img\" "
                 "aria-label=\"bytes per week, the last 12 weeks\"><polyline points=\"");
  for (std::size_t k = 0; k < TREND_WEEKS; ++k) {
    // Two units are kept free on each side so that the stroke is not clipped: with 12 weeks, x
    // runs from 2 to 2 + 11 * 92 / 11 = 94.
    const double x = 2 + static_cast<double>(k) * (TREND_WIDTH - 4) / (TREND_WEEKS - 1);
    // A row without bytes in these weeks has top 0; the share is then 0 and the line lies flat
    // along the bottom instead of holding NaN.
    const double share =
        top == 0 ? 0 : static_cast<double>(row.trend[k]) / static_cast<double>(top);
    if (k != 0) *p++ = ' ';
    p = write_coord(p, x);
    *p++ = ',';
    // SVG's y grows downwards, so the share is subtracted: the busiest week is at 20 - 2 - 16 = 2,
    // half of it at 10, an empty one at 18.
    p = write_coord(p, TREND_HEIGHT - 2 - share * (TREND_HEIGHT - 4));
  }
  return write_text(p,
                    "\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"1.5\"/></svg></td>");
}

// "12.5 %" of total, one decimal.
char* write_share(char* p, std::uint64_t part, std::uint64_t total) {
  // Computed in doubles, as 100 * part could overflow 64 bits. A total of 0 gives 0.
  const double share =
      total == 0 ? 0 : 100.0 * static_cast<double>(part) / static_cast<double>(total);
  p = write_coord(p, share);
  return write_text(p, "&#160;%");
}

// Opens the div, table and tbody that write_top_table closes. Its five columns must match the
// cells of the rows and the footer, and the colspan of the "No traffic." row.
void write_table_head(ReportStream& out, const TopTable& table, GroupBy group_by) {
  char* start = out.begin_line();
  char* p = write_text(start, "<div class=\"scroll\"><table class=\"top\">\n<caption>The busiest ");
  p = write_text(p, group_words(group_by));
  p = write_text(p, ", ");
  p = write_text(p, span_text(table.span));
  p = write_text(p, "</caption>\n<thead><tr><th scope=\"col\" class=\"name\">");
  p = write_text(p, group_by == GroupBy::area ? "Area" : "Uplink");
  p = write_text(p,
                 "</th><th scope=\"col\">Files</th><th scope=\"col\">Bytes</th>"
                 "<th scope=\"col\">Share</th><th scope=\"col\">12 weeks</th>"
                 "</tr></thead>\n<tbody>\n");
  end_piece(out, start, p);
}

// The footer shows the table's own totals, not sums over the rows, and the shares are taken of the
// same table.bytes.
void write_top_table(ReportStream& out, const TopTable& table, GroupBy group_by,
                     const CodePage& code_page) {
  write_table_head(out, table, group_by);
  for (const TableRow& row : table.rows) {
    char* start = out.begin_line();
    char* p = write_text(start, "<tr><th scope=\"row\">");
    p = write_xml_text(p, trim_right(row.name), code_page);
    p = write_text(p, "</th><td>");
    p = write_thousands(p, row.files);
    p = write_text(p, "</td><td>");
    p = write_thousands(p, row.bytes);
    p = write_text(p, "</td><td>");
    p = write_share(p, row.bytes, table.bytes);
    p = write_text(p, "</td>");
    end_piece(out, start, p);
    // The trend goes out as a second piece, so that a long escaped name and the line's points do
    // not have to fit in one PIECE_MAX together.
    p = start = out.begin_line();
    p = write_trend(p, row);
    p = write_text(p, "</tr>\n");
    end_piece(out, start, p);
  }
  if (table.rows.empty()) out.put("<tr><td colspan=\"5\" class=\"none\">No traffic.</td></tr>\n");
  char* start = out.begin_line();
  char* p = write_text(start, "</tbody>\n<tfoot><tr><th scope=\"row\">All ");
  p = write_thousands(p, table.groups);
  *p++ = ' ';
  p = write_text(p, group_by == GroupBy::area ? (table.groups == 1 ? "area" : "areas")
                                              : (table.groups == 1 ? "uplink" : "uplinks"));
  p = write_text(p, "</th><td>");
  p = write_thousands(p, table.files);
  p = write_text(p, "</td><td>");
  p = write_thousands(p, table.bytes);
  // With no bytes there is nothing to have a share of, so a dash stands in place of 100 %.
  p = write_text(p, table.bytes != 0 ? "</td><td>100&#160;%" : "</td><td>&#8211;");
  p = write_text(p, "</td><td></td></tr></tfoot>\n</table></div>\n");
  end_piece(out, start, p);
}

void write_tables(ReportStream& out, const PageTraffic& traffic, const PageInfo& info) {
  // Both groupings always get their tables; settings.group_by decides only the charts.
  for (const GroupBy group_by : {GroupBy::area, GroupBy::uplink}) {
    out.put(group_by == GroupBy::area ? "<section id=\"areas\">\n<h2>The busiest areas</h2>\n"
                                      : "<section id=\"uplinks\">\n<h2>The busiest uplinks</h2>\n");
    out.put("<div class=\"grid\">\n");
    for (const TopTable& table : top_tables(traffic.tables(group_by), info.today)) {
      write_top_table(out, table, group_by, info.code_page);
    }
    out.put("</div>\n</section>\n");
  }
}

void write_quiet(ReportStream& out, const PageTraffic& traffic, const PageInfo& info) {
  const QuietAreas quiet = quiet_areas(*traffic.tables(GroupBy::area).all, info.today);
  out.put("<section id=\"quiet\">\n<h2>Areas without traffic for 30 days</h2>\n");
  // This path returns early and so has to close the section itself.
  if (quiet.shown.empty()) {
    out.put("<p>Every area has had a file in the last 30 days.</p>\n</section>\n");
    return;
  }
  out.put(
      "<div class=\"scroll\"><table>\n<caption>Quiet areas, the most recently quiet "
      "first</caption>\n<thead><tr><th scope=\"col\" class=\"name\">Area</th>"
      "<th scope=\"col\">Last file</th></tr></thead>\n<tbody>\n");
  for (const QuietArea& area : quiet.shown) {
    char* start = out.begin_line();
    char* p = write_text(start, "<tr><th scope=\"row\">");
    p = write_xml_text(p, trim_right(area.name), info.code_page);
    p = write_text(p, "</th><td>");
    p = write_long_date(p, area.last);
    p = write_text(p, "</td></tr>\n");
    end_piece(out, start, p);
  }
  out.put("</tbody>\n</table></div>\n");
  if (quiet.more != 0) {
    char* start = out.begin_line();
    char* p = write_text(start, "<p>And ");
    p = write_thousands(p, quiet.more);
    p = write_text(p, quiet.more == 1 ? " more area, quiet longer.</p>\n"
                                      : " more areas, quiet longer.</p>\n");
    end_piece(out, start, p);
  }
  out.put("</section>\n");
}

}  // namespace

// The calls follow the order of the markup, write_head first since it opens the body. The stream
// is not closed here; that is left to the caller.
void write_html_page(ReportStream& out, const PageTraffic& traffic, const PageInfo& info) {
  write_head(out);
  write_intro(out, traffic, info);
  write_charts(out, traffic, info);
  write_tables(out, traffic, info);
  write_quiet(out, traffic, info);
  out.put("<footer>Made by orvenplt from ORVEN.STA.</footer>\n</body>\n</html>\n");
}

}  // namespace orven
