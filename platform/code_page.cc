#include "platform/code_page.h"

namespace orven {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// What the outputs can carry as text: no C0 or C1 control, no surrogate,
// no non-character, nothing beyond three bytes of UTF-8.
bool printable(char32_t c) {
  if (c < 0xA0) return false;  // ASCII and the C1 controls: no high byte means these
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  if (c >= 0xFDD0 && c <= 0xFDEF) return false;
  return c <= 0xFFFD;
}

}  // namespace

CodePage::CodePage(std::uint16_t number, const HighHalf& high) : number_(number), high_{} {
  for (std::size_t k = 0; k < high.size(); ++k) {
    const char32_t c = printable(high[k]) ? high[k] : REPLACEMENT;
    Utf8& utf8 = high_[k];
    if (c < 0x800) {
      utf8.bytes[0] = static_cast<char>(0xC0 | (c >> 6));
      utf8.bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
      utf8.size = 2;
    } else {
      utf8.bytes[0] = static_cast<char>(0xE0 | (c >> 12));
      utf8.bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8.bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
      utf8.size = 3;
    }
  }
}

}  // namespace orven
