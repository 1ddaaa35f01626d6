// Numbers in switches and option files, read as C's number conversions
// read them.
#pragma once

#include <cstdint>
#include <string_view>

namespace orven {

// The number at the start of text, as a 32-bit signed number: blanks are
// skipped, a sign may lead, reading stops at the first non-digit; the value
// wraps modulo 2^32. has_digits tells whether there was a digit at all.
std::int32_t read_number(std::string_view text, bool& has_digits);

}  // namespace orven
