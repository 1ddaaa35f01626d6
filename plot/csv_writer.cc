#include "plot/csv_writer.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/text.h"
#include "plot/calendar.h"
#include "plot/chart_data.h"
#include "plot/chart_text.h"

namespace orven {
namespace {

// The first characters by which a spreadsheet takes a cell for a formula.
bool starts_formula(std::string_view field) {
  if (field.empty()) return false;
  switch (field.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
      return true;
    default:
      return false;
  }
}

// The group of an empty period's row: no group has this number.
constexpr group_id NO_GROUP = ~group_id{0};

}  // namespace

char* write_csv_field(char* out, std::string_view field, const CodePage& code_page) {
  const bool formula = starts_formula(field);
  if (!formula && field.find_first_of(",\"\r\n") == std::string_view::npos) {
    for (const char c : field) out = code_page.write_utf8(out, static_cast<unsigned char>(c));
    return out;
  }
  *out++ = '"';
  if (formula) *out++ = '\'';
  for (const char c : field) {
    if (c == '"') *out++ = '"';
    out = code_page.write_utf8(out, static_cast<unsigned char>(c));
  }
  *out++ = '"';
  return out;
}

void write_csv(ReportStream& out, const Traffic& traffic, const CodePage& code_page) {
  // A row is at most two dates, a group text (a tag of 40 bytes at the
  // longest) converted and quoted, two 20-digit numbers and the flag: far
  // below ReportStream::LINE_ROOM.
  static_assert(2 * 11 + csv_field_max(AREATAG_SIZE) + 2 * DECIMAL_DIGITS_MAX + 12 <
                ReportStream::LINE_ROOM);
  out.put("period_start,period_end,group,files,bytes,running\r\n");
  const std::vector<group_id> order = rank_groups(traffic);
  std::vector<std::uint32_t> rank_of(order.size());
  for (std::size_t rank = 0; rank < order.size(); ++rank) {
    rank_of[order[rank]] = static_cast<std::uint32_t>(rank);
  }
  // One period's cells at a time, taken in group order, written in rank
  // order: memory for the busiest period, not for the table.
  std::vector<TrafficCell> cells;
  for (std::size_t p = 0; p < traffic.periods.size(); ++p) {
    cells.clear();
    traffic.cells.for_each(p, [&](const TrafficCell& cell) { cells.push_back(cell); });
    std::sort(cells.begin(), cells.end(), [&](const TrafficCell& a, const TrafficCell& b) {
      return rank_of[a.group] < rank_of[b.group];
    });
    const Period& period = traffic.periods[p];
    const rec_date last_day = day_before(period.end);
    const char running = period.running ? '1' : '0';
    // A period without traffic has one row of its own, with no group, so
    // that the table holds every period of the range.
    if (cells.empty()) cells.push_back({NO_GROUP, 0, 0});
    for (const TrafficCell& cell : cells) {
      char* line = out.begin_line();
      line = write_iso_date(line, period.start);
      *line++ = ',';
      line = write_iso_date(line, last_day);
      *line++ = ',';
      if (cell.group != NO_GROUP) {
        line = write_csv_field(line, traffic.group_names[cell.group], code_page);
      }
      *line++ = ',';
      line = write_decimal(line, cell.files);
      *line++ = ',';
      line = write_decimal(line, cell.bytes);
      *line++ = ',';
      *line++ = running;
      *line++ = '\r';
      *line++ = '\n';
      out.end_line(line);
    }
  }
}

}  // namespace orven
