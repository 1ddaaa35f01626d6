/*
 * Writes the whole chart as one SVG, and holds the small element writers that the panels share
 * with it. Control starts in write_svg(), which first splits the masks into lines and counts the
 * legend's notes, because the root element states the height before anything is drawn. header()
 * then puts title, counts and masks at fixed places; panels, dates and legend, or a single
 * message, follow in a group moved down by the masks' lines. Text is built in the stream's buffer:
 * begin_line() gives a position, each writer takes one and returns the new end, and end_piece()
 * hands the piece over.
 */
#include "plot/svg_writer.h"

#include <algorithm>
#include <cassert>
#include <string_view>
#include <vector>

#include "common/day_calendar.h"
#include "common/text.h"
#include "plot/axis.h"
#include "plot/calendar.h"
#include "plot/colours.h"
#include "plot/columns.h"
#include "plot/svg_parts.h"

namespace orven {
namespace svg {

// Leaves the element open, so that the content can follow in this piece or in later ones. The
// attributes come right after the closing quote of y, so they have to begin with a blank, and they
// go out unescaped.
char* open_text(char* p, double x, double y, std::string_view attributes) {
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

// Begins and ends a piece of its own, so a caller must not be in the middle of one: date_tick()
// draws its mark before it begins the label.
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

char* write_period(char* p, const Period& period) {
  p = write_long_date(p, period.start);
  // A period's end is the day after its last one. From 1 Aug to an end of 8 Aug the difference is
  // 7, so the range is written up to 7 Aug; a difference of 1 or 0 leaves just the start.
  if ((civil_day_of(period.end) - civil_day_of(period.start)) > 1) {
    p = write_text(p, " &#8211; ");
    p = write_long_date(p, day_before(period.end));
  }
  return p;
}

std::size_t running_period(const ChartData& chart) {
  // The test comes before the decrement, so k runs from size() - 1 down to 0 without wrapping, and
  // an empty chart returns 0, which is its size(). Of several running periods the last is found.
  for (std::size_t k = chart.periods.size(); k-- > 0;) {
    if (chart.periods[k].running) return k;
  }
  return chart.periods.size();
}

// The id has to stay the prefix followed by "running", as write_hatch_fill() spells it, or the
// fills refer to nothing. The prefix keeps the ids of several charts in one page apart if each has
// its own.
void hatch_pattern(ReportStream& out, std::string_view id_prefix) {
  assert(id_prefix.size() <= ID_PREFIX_MAX);
  char* start = out.begin_line();
  char* p = write_text(start, "<defs><pattern id=\"");
  p = write_text(p, id_prefix);
  p = write_text(p,
                 "running\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\" "
                 "patternTransform=\"rotate(45)\"><rect width=\"2\" height=\"6\" "
                 "fill=\"#222222\" fill-opacity=\"0.4\"/></pattern></defs>\n");
  end_piece(out, start, p);
}

char* write_hatch_fill(char* p, std::string_view id_prefix) {
  p = write_text(p, "url(#");
  p = write_text(p, id_prefix);
  return write_text(p, "running)");
}

}  // namespace svg

namespace {

using namespace svg;

constexpr int TITLE_Y = 30;
constexpr int SUBTITLE_Y = 50;
constexpr int LINE_HEIGHT = 18;  // of the filter lines, and of the legend's rows
constexpr int LEGEND_Y = DATES_Y + 34;
// The swatch is 12 wide from LEFT, so it ends at 122 and the names begin 8 pixels further on.
constexpr int NAME_X = LEFT + 20;
// This and BYTES_X are right edges: the numbers are anchored at their end, so that their digits
// line up.
constexpr int FILES_X = 560;
constexpr int BYTES_X = 700;
constexpr int EMPTY_HEIGHT = 160;
constexpr double DATE_LABEL_WIDTH = 76;  // "28 Aug 1997" and some room
constexpr double TICK_LABEL_WIDTH = 60;  // "Aug 1997" and some room
// Periods from this length on are labelled by the calendar, not by their
// starts: those of 30 or 365 days would drift across month and year ends.
constexpr int CALENDAR_LABELS_FROM = 28;
constexpr std::size_t FILTER_LINE_CHARS = 130;  // of 12-pixel text across the chart
constexpr std::size_t MASK_SHOWN = 40;          // the longest tag; a longer mask is cut

// Whatever is not area reads as uplink, so a further grouping needs a case here; the title and the
// legend's head both use the word.
std::string_view group_word(GroupBy group_by) {
  return group_by == GroupBy::area ? "area" : "uplink";
}

// " per day", " per 7 days". The other units of the periods are said here.
char* write_unit(char* p, const PlotSettings& settings) {
  if (settings.period_unit != PeriodUnit::days) {
    p = write_text(p, " per ");
    return write_text(p, calendar_unit_word(settings.period_unit));
  }
  if (settings.period_days == 1) return write_text(p, " per day");
  p = write_text(p, " per ");
  p = write_thousands(p, settings.period_days);
  return write_text(p, " days");
}

// "Orven traffic by area per 7 days, 1 Aug 1997 – 17 Aug 1997"
char* write_title_text(char* p, const ChartData& chart, const ChartInfo& info) {
  p = write_text(p, "Orven traffic by ");
  p = write_text(p, group_word(info.settings.group_by));
  p = write_unit(p, info.settings);
  // Without periods there is no front() or back() to take dates from, and the title ends with the
  // unit.
  if (!chart.periods.empty()) {
    p = write_text(p, ", ");
    p = write_long_date(p, chart.periods.front().start);
    p = write_text(p, " &#8211; ");
    p = write_long_date(p, day_before(chart.periods.back().end));
  }
  return p;
}

// The masks of /M and /N as the program took them (in capitals), in lines
// that fit across the chart: pieces of fixed text and pieces of the user's.
struct FilterPiece {
  // Only a view: the characters belong to the settings or are literals, so the lines must not
  // outlive the settings they were made from.
  std::string_view text;
  bool given = false;  // the user's: escaped, cut at MASK_SHOWN
};
using FilterLine = std::vector<FilterPiece>;

// Fills each line greedily. With "areas matching " (15) and three masks of 40, the first brings
// the count to 55 and the second, after its ", ", to 97; the third would make 99 + 40 = 139, over
// 130, so it opens a new line. Separators never break, so none begins a line, and neither does the
// first mask of a list, so the words before it are not left alone.
std::vector<FilterLine> filter_lines(const PlotSettings& settings) {
  std::vector<FilterLine> lines;
  std::size_t used = FILTER_LINE_CHARS;  // the first piece opens a line
  const auto add = [&](FilterPiece piece, bool may_break) {
    // A cut mask counts as 41: the 40 characters shown and the ellipsis. Characters are counted
    // before escaping, since an escaped one still takes one place on the chart.
    const std::size_t length = std::min(piece.text.size(), MASK_SHOWN + 1);
    if (lines.empty() || (may_break && used + length > FILTER_LINE_CHARS)) {
      lines.emplace_back();
      used = 0;
    }
    lines.back().push_back(piece);
    used += length;
  };
  const auto list = [&](std::string_view intro, const MaskInfo& masks) {
    if (masks.mask_count == 0) return;
    if (!lines.empty()) add({"; ", false}, false);
    add({intro, false}, true);
    for (std::size_t k = 0; k < masks.mask_count; ++k) {
      if (k != 0) add({", ", false}, false);
      add({masks.masks[k], true}, k != 0);
    }
  };
  list("areas matching ", settings.area_masks);
  list("uplinks matching ", settings.uplink_masks);
  return lines;
}

// The element stays open over many pieces, one for each part, so the number of masks on a line
// does not count against PIECE_MAX.
void write_filter_line(ReportStream& out, const FilterLine& pieces, double y,
                       const CodePage& code_page) {
  char* start = out.begin_line();
  char* p = open_text(start, 20, y, " fill=\"#555555\"");
  end_piece(out, start, p);
  for (const FilterPiece& piece : pieces) {
    p = start = out.begin_line();
    if (!piece.given) {
      p = write_text(p, piece.text);
    } else {
      // Cut first and escaped after, so that the cut cannot fall inside an escape sequence.
      p = write_xml_text(p, piece.text.substr(0, MASK_SHOWN), code_page);
      if (piece.text.size() > MASK_SHOWN) p = write_text(p, "&#8230;");
    }
    end_piece(out, start, p);
  }
  out.put("</text>\n");
}

// "3 periods; 12 files, 13,309,442 bytes"
void subtitle(ReportStream& out, const ChartData& chart) {
  const auto [files, bytes] = chart.total();
  char* start = out.begin_line();
  char* p = start;
  p = open_text(p, 20, SUBTITLE_Y, " fill=\"#555555\"");
  p = write_thousands(p, chart.periods.size());
  p = write_text(p, chart.periods.size() == 1 ? " period; " : " periods; ");
  p = write_thousands(p, files);
  p = write_text(p, files == 1 ? " file, " : " files, ");
  p = write_thousands(p, bytes);
  p = write_text(p, " bytes");
  p = close_text(p);
  end_piece(out, start, p);
}

// The root and the title, the counts and the masks under it.
void header(ReportStream& out, const ChartData& chart, const ChartInfo& info,
            const std::vector<FilterLine>& filters, int height) {
  char* start = out.begin_line();
  char* p = start;
  // An XML declaration may stand only at the very start of a document, so it is left out for any
  // other use.
  if (info.use == SvgUse::file) p = write_text(p, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  p = write_text(p, "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"");
  p = write_decimal(p, WIDTH);
  p = write_text(p, "\" height=\"");
  p = write_decimal(p, static_cast<std::uint64_t>(height));
  p = write_text(p, "\" viewBox=\"0 0 ");
  p = write_decimal(p, WIDTH);
  *p++ = ' ';
  p = write_decimal(p, static_cast<std::uint64_t>(height));
  p = write_text(p, "\" font-family=\"sans-serif\" font-size=\"12\" fill=\"#222222\">\n");
  end_piece(out, start, p);
  p = start = out.begin_line();
  p = write_text(p, "<title>");
  p = write_title_text(p, chart, info);
  p = write_text(p, "</title>\n<rect width=\"100%\" height=\"100%\" fill=\"#FFFFFF\"/>\n");
  end_piece(out, start, p);
  // The pattern is defined under the same condition as the panels' hatch and the legend's note
  // refer to it.
  if (running_period(chart) < chart.periods.size()) hatch_pattern(out, info.id_prefix);
  p = start = out.begin_line();
  p = open_text(p, 20, TITLE_Y, " font-size=\"16\" font-weight=\"bold\"");
  p = write_title_text(p, chart, info);
  p = close_text(p);
  end_piece(out, start, p);
  if (!chart.series.empty()) subtitle(out, chart);
  // The first line stands at 68, the next at 86. They are outside the group that write_svg()
  // moves, so they are placed without the shift.
  for (std::size_t k = 0; k < filters.size(); ++k) {
    write_filter_line(out, filters[k], SUBTITLE_Y + static_cast<double>((k + 1) * LINE_HEIGHT),
                      info.code_page);
  }
}

// write_label gets the position in the buffer and returns the new end, like the other writers. It
// runs inside the open piece, so it must not begin one itself.
void date_tick(ReportStream& out, double x, auto&& write_label) {
  const double base = FILES_TOP + FILES_HEIGHT;
  line(out, x, base, x, base + 5, "#555555");
  char* start = out.begin_line();
  char* p = start;
  p = open_text(p, x, DATES_Y, " text-anchor=\"middle\" font-size=\"11\"");
  p = write_label(p);
  p = close_text(p);
  end_piece(out, start, p);
}

// "4 Aug 1997" for weeks, "Aug 1997" for months and quarters, "1997".
char* write_tick_label(char* p, rec_date tick, const TimeTicks& ticks) {
  if (ticks.unit == TickUnit::week) return write_long_date(p, tick);
  if (ticks.unit != TickUnit::year) {
    p = write_text(p, month_name(tick.month));
    *p++ = ' ';
  }
  return write_decimal(p, tick.year);
}

// Short periods that each have room: the start date under each. Otherwise
// ticks on calendar boundaries (weeks, months, quarters, years) that suit
// the span, placed within their period by the day, and none closer to the
// last than a label's width.
void date_labels(ReportStream& out, const ChartData& chart) {
  // Needs at least one period, for the division and for front().
  const std::size_t periods = chart.periods.size();
  const double slot = PLOT_WIDTH / static_cast<double>(periods);
  const int first_days =
      civil_day_of(chart.periods.front().end) - civil_day_of(chart.periods.front().start);
  // The first period's length stands for all. Ten periods of 7 days have slots of 82 pixels, more
  // than the 76 of a label, so each start is written; periods of 30 days go on to the calendar
  // ticks however wide their slots are.
  if (label_every(slot, DATE_LABEL_WIDTH) == 1 && first_days < CALENDAR_LABELS_FROM) {
    for (std::size_t k = 0; k < periods; ++k) {
      date_tick(out, LEFT + static_cast<double>(k) * slot,
                [&](char* p) { return write_long_date(p, chart.periods[k].start); });
    }
    return;
  }
  // The period of no days at the end, if there is one, holds no date.
  std::size_t last = periods - 1;
  while (last > 0 &&
         (civil_day_of(chart.periods[last].end) - civil_day_of(chart.periods[last].start)) <= 0)
    --last;
  const int first_day = civil_day_of(chart.periods.front().start);
  const int end_day = civil_day_of(chart.periods[last].end);
  const TimeTicks ticks =
      time_ticks(end_day - first_day, PLOT_WIDTH, DATE_LABEL_WIDTH, TICK_LABEL_WIDTH);
  const double label_width = ticks.unit == TickUnit::week ? DATE_LABEL_WIDTH : TICK_LABEL_WIDTH;
  double last_x = -label_width;
  std::size_t k = 0;
  // The year is compared first, so a tick in a year past the last period's end is not turned into
  // a day number. The end day itself is outside the chart.
  for (rec_date tick = first_tick(chart.periods.front().start, ticks);
       tick.year <= chart.periods[last].end.year && civil_day_of(tick) < end_day;
       tick = next_tick(tick, ticks)) {
    // k moves on to the period that ends after this day. It never goes back, which relies on the
    // ticks rising.
    const int day = civil_day_of(tick);
    while (k < last && civil_day_of(chart.periods[k].end) <= day) ++k;
    const int start_day = civil_day_of(chart.periods[k].start);
    const int length = civil_day_of(chart.periods[k].end) - start_day;
    // A period without days would divide by zero below, and a day before its period's start would
    // land in the slot to the left.
    if (length <= 0 || day < start_day) continue;
    // For ten periods of 30 days, a tick 15 days into the second (k = 1) is at 110 + 82 * (1 + 15
    // / 30) = 233. The cast keeps the fraction, which integer division would drop.
    const double x =
        LEFT + slot * (static_cast<double>(k) + static_cast<double>(day - start_day) / length);
    // A week's label is 76 wide, so one centred beyond 922 would leave the image. A tick skipped
    // here does not move last_x, so the next is measured from the last label drawn.
    if (x - last_x < label_width || x + label_width / 2 > WIDTH) continue;
    date_tick(out, x, [&](char* p) { return write_tick_label(p, tick, ticks); });
    last_x = x;
  }
}

// The group opens in the first piece and closes in the third; the name, which can grow by
// escaping, shares its piece with little else.
void legend_row(ReportStream& out, double y, std::string_view colour, const Series& series,
                const CodePage& code_page) {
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
  p = open_text(p, NAME_X, y, series.other ? " font-style=\"italic\"" : "");
  p = write_xml_text(p, display_name(series), code_page);
  p = write_text(p, "</text>");
  end_piece(out, start, p);
  p = start = out.begin_line();
  p = open_text(p, FILES_X, y, " text-anchor=\"end\"");
  p = write_thousands(p, series.files);
  p = write_text(p, "</text>");
  p = open_text(p, BYTES_X, y, " text-anchor=\"end\"");
  p = write_thousands(p, series.bytes);
  p = write_text(p, "</text></g>\n");
  end_piece(out, start, p);
}

// A note under the legend: its sign drawn by draw_sign in the swatch's
// place, its text by write_note.
void legend_note(ReportStream& out, std::string_view name, double y, std::string_view sign,
                 auto&& write_note) {
  char* start = out.begin_line();
  char* p = start;
  p = write_text(p, "<g class=\"");
  p = write_text(p, name);
  p = write_text(p, "\">");
  p = write_text(p, sign);
  p = open_text(p, NAME_X, y, " fill=\"#555555\"");
  p = write_note(p);
  p = write_text(p, "</text></g>\n");
  end_piece(out, start, p);
}

// Leaves the tag unfinished: rest brings the remaining attributes and closes it. The box reaches
// from y - 10 to y + 2, around the text's baseline.
char* write_swatch(char* p, double y, std::string_view rest) {
  p = write_text(p, "<rect x=\"");
  p = write_coord(p, LEFT);
  p = write_text(p, "\" y=\"");
  p = write_coord(p, y - 10);
  p = write_text(p, "\" width=\"12\" height=\"12\" ");
  return write_text(p, rest);
}

// "columns: the average per period of the 4 or 5 periods each covers"
char* write_columns_note(char* p, const std::vector<ColumnSpan>& spans) {
  // Needs at least one span. Counts of 4, 5 and 4 give "4 or 5"; equal counts give a single
  // number.
  std::size_t least = spans.front().count, most = least;
  for (const ColumnSpan& span : spans) {
    least = std::min(least, span.count);
    most = std::max(most, span.count);
  }
  p = write_text(p, "each column: the average per period of the ");
  p = write_thousands(p, least);
  if (most != least) {
    p = write_text(p, " or ");
    p = write_thousands(p, most);
  }
  return write_text(p, " periods it covers; the line: the busiest of them");
}

// The notes the legend ends with: the period still running, the columns
// of many periods.
struct LegendNotes {
  bool running = false;
  std::size_t running_period = 0;
  bool columns = false;
  // write_svg() adds a row of height for each note counted, so a new note has to be counted here
  // as well as drawn in legend().
  int count() const { return (columns ? 1 : 0) + (running ? 1 : 0); }
};

LegendNotes legend_notes(const ChartData& chart) {
  LegendNotes notes;
  notes.running_period = running_period(chart);
  notes.running = notes.running_period < chart.periods.size();
  // Has to agree with panel(), which draws columns when plan_columns() returns fewer spans than
  // there are periods for the same width.
  notes.columns = chart.periods.size() > PLOT_WIDTH;
  return notes;
}

void legend_total(ReportStream& out, const ChartData& chart, double y) {
  const auto [files, bytes] = chart.total();
  char* start = out.begin_line();
  char* p = start;
  p = open_text(p, NAME_X, y, " font-weight=\"bold\"");
  p = write_text(p, "total</text>");
  p = open_text(p, FILES_X, y, " text-anchor=\"end\" font-weight=\"bold\"");
  p = write_thousands(p, files);
  p = write_text(p, "</text>");
  p = open_text(p, BYTES_X, y, " text-anchor=\"end\" font-weight=\"bold\"");
  p = write_thousands(p, bytes);
  p = close_text(p);
  end_piece(out, start, p);
}

void legend(ReportStream& out, const ChartData& chart, const ChartInfo& info,
            const LegendNotes& notes, const std::vector<std::string_view>& colours) {
  char* start = out.begin_line();
  char* p = start;
  constexpr std::string_view HEAD = " font-weight=\"bold\" fill=\"#555555\"";
  constexpr std::string_view RIGHT_HEAD =
      " text-anchor=\"end\" font-weight=\"bold\" fill=\"#555555\"";
  p = open_text(p, NAME_X, LEGEND_Y, HEAD);
  p = write_text(p, group_word(info.settings.group_by));
  p = close_text(p);
  p = open_text(p, FILES_X, LEGEND_Y, RIGHT_HEAD);
  p = write_text(p, "files");
  p = close_text(p);
  p = open_text(p, BYTES_X, LEGEND_Y, RIGHT_HEAD);
  p = write_text(p, "bytes");
  p = close_text(p);
  end_piece(out, start, p);

  double y = LEGEND_Y + LINE_HEIGHT;
  // After the loop y is already on the row below the last series, where the total goes.
  for (std::size_t s = 0; s < chart.series.size(); ++s, y += LINE_HEIGHT) {
    legend_row(out, y, colours[s], chart.series[s], info.code_page);
  }
  legend_total(out, chart, y);

  // A short last bar is a period cut short, not a drop in traffic.
  if (notes.running) {
    y += LINE_HEIGHT;
    // Built apart from the stream's buffer, because legend_note() begins the piece that the sign
    // is copied into. The writers are not told the array's size: with a prefix of ID_PREFIX_MAX
    // the markup takes 94 characters, which leaves 26 for the two coordinates. A longer prefix or
    // more attributes need a larger array.
    char sign[120];
    char* end = write_swatch(sign, y, "fill=\"");
    end = write_hatch_fill(end, info.id_prefix);
    end = write_text(end, "\" stroke=\"#555555\"/>");
    legend_note(out, "running", y, std::string_view(sign, static_cast<std::size_t>(end - sign)),
                [&](char* q) {
                  q = write_text(q, "hatched: ");
                  q = write_period(q, chart.periods[notes.running_period]);
                  return write_text(q, ", a period still running");
                });
  }
  if (notes.columns) {
    y += LINE_HEIGHT;
    char sign[160];
    char* end = write_text(sign, "<path d=\"M");
    end = write_coord(end, LEFT);
    *end++ = ' ';
    // The middle of the box a swatch would fill, so the stroke lines up with the signs above it.
    end = write_coord(end, y - 4);
    end = write_text(end, "h12\" stroke=\"#222222\" stroke-width=\"1.5\"/>");
    // Planned again with the arguments panel() uses, so the counts in the note are those of the
    // columns drawn.
    const std::vector<ColumnSpan> spans = plan_columns(chart.periods.size(), PLOT_WIDTH);
    legend_note(out, "columns", y, std::string_view(sign, static_cast<std::size_t>(end - sign)),
                [&](char* q) { return write_columns_note(q, spans); });
  }
}

// Two cases end here: no periods at all, or periods in which no series was left. The text's line
// at 110 fits within EMPTY_HEIGHT.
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
  const std::vector<FilterLine> filters = filter_lines(info.settings);
  // The masks' lines push the rest down.
  const int shift = static_cast<int>(filters.size()) * LINE_HEIGHT;
  const LegendNotes notes = legend_notes(chart);
  // The series, the total and the notes. With three series and one note that is 5 rows, and the
  // height is 520 + 18 * 6 = 628: the last baseline is at 610, and the extra row is the margin
  // below it.
  const int rows = static_cast<int>(chart.series.size()) + 1 + notes.count();
  header(out, chart, info, filters,
         shift + (chart.series.empty() ? EMPTY_HEIGHT : LEGEND_Y + LINE_HEIGHT * (rows + 1)));
  char* start = out.begin_line();
  // Everything in the group keeps its fixed layout. Two lines of masks give a shift of 36, and the
  // bytes panel moves from 88 to 124.
  char* p = write_text(start, "<g transform=\"translate(0 ");
  p = write_decimal(p, static_cast<std::uint64_t>(shift));
  p = write_text(p, ")\">\n");
  end_piece(out, start, p);
  if (chart.series.empty()) {
    no_traffic(out, chart);
  } else {
    // Made once for both panels and the legend, which all look a colour up by the series' index,
    // so a series looks the same in each.
    const std::vector<std::string_view> colours = series_colours(chart.series);
    panel(out, chart, info, colours, {"bytes", "Bytes per period", BYTES_TOP, BYTES_HEIGHT, true});
    panel(out, chart, info, colours, {"files", "Files per period", FILES_TOP, FILES_HEIGHT, false});
    date_labels(out, chart);
    legend(out, chart, info, notes, colours);
  }
  // Closes the group opened above and the root that header() left open.
  out.put("</g>\n</svg>\n");
}

}  // namespace orven
