/*
 * Reads a leading decimal number digit by digit in unsigned arithmetic, where a value too large
 * wraps instead of overflowing a signed type.
 */
#include "common/read_number.h"

namespace orven {

std::int32_t read_number(std::string_view text, bool& has_digits) {
  std::size_t k = 0;
  // The blanks that C's number conversions skip.
  while (k < text.size() && (text[k] == ' ' || (text[k] >= '\t' && text[k] <= '\r'))) ++k;
  bool negative = false;
  if (k < text.size() && (text[k] == '+' || text[k] == '-')) negative = text[k++] == '-';
  std::uint32_t value = 0;
  has_digits = false;
  while (k < text.size() && text[k] >= '0' && text[k] <= '9') {
    value = value * 10u + static_cast<std::uint32_t>(text[k++] - '0');
    has_digits = true;
  }
  // For "-5" this gives 4294967291, which becomes -5 as a signed number.
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

}  // namespace orven
