#include "plot/csv_writer.h"

#include "common/day_calendar.h"
#include "common/text.h"
#include "plot/chart_text.h"

namespace orven {

char* write_csv_field(char* out, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) return write_text(out, field);
  *out++ = '"';
  for (const char c : field) {
    if (c == '"') *out++ = '"';
    *out++ = c;
  }
  *out++ = '"';
  return out;
}

void write_csv(ReportStream& out, const ChartData& chart) {
  // A row is at most two dates, a group text of 39 bytes quoted and
  // doubled, two 20-digit numbers: far below ReportStream::LINE_ROOM.
  static_assert(2 * 11 + 2 * AREATAG_SIZE + 2 + 2 * DECIMAL_DIGITS_MAX + 8 <
                ReportStream::LINE_ROOM);
  out.put("period_start,period_end,group,files,bytes\r\n");
  for (std::size_t p = 0; p < chart.periods.size(); ++p) {
    const Period& period = chart.periods[p];
    const rec_date last_day = date_minus_days(period.end, 1);
    for (std::size_t s = 0; s < chart.series.size(); ++s) {
      char* line = out.begin_line();
      line = write_iso_date(line, period.start);
      *line++ = ',';
      line = write_iso_date(line, last_day);
      *line++ = ',';
      line = write_csv_field(line, chart.series[s].name);
      *line++ = ',';
      line = write_decimal(line, chart.files_at(p, s));
      *line++ = ',';
      line = write_decimal(line, chart.bytes_at(p, s));
      *line++ = '\r';
      *line++ = '\n';
      out.end_line(line);
    }
  }
}

}  // namespace orven
