/*
 * Wraps the inline writers of the header to return their text by value, and looks up month names.
 */
#include "common/text.h"

namespace orven {

const std::array<std::string_view, 12> month_names = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

FixedText<THOUSANDS_TEXT_SIZE> format_thousands(std::uint64_t value) {
  FixedText<THOUSANDS_TEXT_SIZE> result;
  // set_end() also writes the NUL, so the writer has to run first.
  result.set_end(write_thousands(result.buffer(), value));
  return result;
}

FixedText<ADDR_TEXT_SIZE> format_addr(node_addr addr) {
  FixedText<ADDR_TEXT_SIZE> result;
  result.set_end(write_addr(result.buffer(), addr));
  return result;
}

std::string_view month_name(std::uint16_t month) {
  if (month < 1 || month > 12) return MONTH_PLACEHOLDER;
  // Month 1 is entry 0; the check above keeps month 0 from wrapping the index.
  return month_names[month - 1u];
}

}  // namespace orven
