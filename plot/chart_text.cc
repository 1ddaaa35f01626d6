/*
 * Writes dates, coordinates and escaped text straight into a caller's buffer. Each function
 * returns the new end, so calls can be chained; none takes a size, so the caller must reserve room
 * for the longest result beforehand.
 */
#include "plot/chart_text.h"

#include <cmath>
#include <cstdint>

#include "common/text.h"

namespace orven {

char* write_iso_date(char* out, rec_date date) {
  const std::uint16_t year = date.year;
  // Year 97 gets two zeros before its own two digits: 0097.
  if (year < 1000) *out++ = '0';
  if (year < 100) *out++ = '0';
  out = write_two_digits(out, year);
  *out++ = '-';
  out = write_two_digits(out, date.month);
  *out++ = '-';
  return write_two_digits(out, date.day);
}

char* write_long_date(char* out, rec_date date) {
  out = write_decimal(out, date.day);
  *out++ = ' ';
  out = write_text(out, month_name(date.month));
  *out++ = ' ';
  return write_decimal(out, date.year);
}

char* write_coord(char* out, double value) {
  // Rounding comes before the split, so 9.96 becomes 100 tenths and is written 10.0. A NaN fails
  // value > 0 and is written as 0.0.
  const auto tenths = static_cast<std::uint64_t>(std::llround(value > 0 ? value * 10 : 0.0));
  out = write_decimal(out, tenths / 10);
  *out++ = '.';
  *out++ = static_cast<char>('0' + tenths % 10);
  return out;
}

// An apostrophe passes unchanged, so an attribute value written with this needs double quotes
// around it.
char* write_xml_text(char* out, std::string_view text, const CodePage& code_page) {
  for (const char c : text) {
    // char may be signed: without the cast, bytes from 128 up could be negative and come out as
    // "?".
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '&':
        out = write_text(out, "&amp;");
        break;
      case '<':
        out = write_text(out, "&lt;");
        break;
      case '>':
        out = write_text(out, "&gt;");
        break;
      case '"':
        out = write_text(out, "&quot;");
        break;
      default:
        if (byte >= 128) {
          out = code_page.write_utf8(out, byte);
        } else if (byte < 32 || byte == 127) {
          *out++ = '?';
        } else {
          *out++ = c;
        }
    }
  }
  return out;
}

}  // namespace orven
