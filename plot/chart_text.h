// Writers for the chart and the table, in the manner of analyser/text.h:
// each writes at out and returns the end of what it wrote, so that lines are
// built in place in the output buffer.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/stat_rec.h"
#include "platform/code_page.h"

namespace orven {

// yyyy-mm-dd (at least four digits of year).
char* write_iso_date(char* out, rec_date date);

// "1 Aug 1997": day without leading zero, month name, full year.
char* write_long_date(char* out, rec_date date);
// The most write_long_date writes: "65535 ??? 65535".
inline constexpr std::size_t LONG_DATE_MAX = 15;

// A coordinate with one decimal ("12.5"); negative values count as 0.
char* write_coord(char* out, double value);

// text from the records (in code_page) as XML character data or attribute
// value of a UTF-8 file: & < > " as entities, bytes from 128 up as the
// UTF-8 of their characters in code_page, control bytes as "?", so the file
// stays well-formed whatever the tags hold. Writes at most XML_TEXT_GROWTH
// times the length of text.
char* write_xml_text(char* out, std::string_view text, const CodePage& code_page);
inline constexpr std::size_t XML_TEXT_GROWTH = 6;  // "&quot;"
static_assert(XML_TEXT_GROWTH >= CodePage::UTF8_MAX);

}  // namespace orven
