// Upper-casing of the letters a to z only, as switches, masks and area tags
// are upper-cased: every other byte, national letters included, stays.
#pragma once

namespace orven {

constexpr char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace orven
