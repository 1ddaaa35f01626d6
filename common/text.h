// Text helpers of the reports: byte counts with thousands separators,
// network addresses, tags without their trailing blanks, month names.
//
// Two forms of each formatter: format_xxx returns the text in a small fixed
// buffer held by value (so two results never overwrite each other), and
// write_xxx writes it straight into an output buffer and returns the end,
// for the report lines, which are built in place without copies or calls.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/stat_rec.h"

namespace orven {

// Room for the longest text, terminator included. Counts and byte totals are
// 64-bit: 18,446,744,073,709,551,615 has 26 characters.
inline constexpr std::size_t THOUSANDS_TEXT_SIZE = 27;
// 65535:65535/65535.65535 has 23 characters.
inline constexpr std::size_t ADDR_TEXT_SIZE = 24;
// The longest decimal of a 64-bit value.
inline constexpr std::size_t DECIMAL_DIGITS_MAX = 20;

// A formatter's result: a terminated text in a buffer of its own.
template <std::size_t N>
class FixedText {
 public:
  std::string_view view() const { return {text_.data(), length_}; }
  operator std::string_view() const { return view(); }  // NOLINT(google-explicit-constructor)
  const char* c_str() const { return text_.data(); }

  // For the formatters: the buffer, then the end of the text written there.
  char* buffer() { return text_.data(); }
  void set_end(const char* end) {
    length_ = static_cast<std::size_t>(end - text_.data());
    text_[length_] = '\0';
  }

 private:
  std::array<char, N> text_{};
  std::size_t length_ = 0;
};

// --- writers: each writes at out and returns the end of what it wrote ---

// "00" to "99": two digits at a time halve the divisions.
inline constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// 10 to the power of k, for k from 0 to 19.
inline constexpr std::uint64_t POWERS_OF_TEN[DECIMAL_DIGITS_MAX] = {
    1ULL,
    10ULL,
    100ULL,
    1000ULL,
    10000ULL,
    100000ULL,
    1000000ULL,
    10000000ULL,
    100000000ULL,
    1000000000ULL,
    10000000000ULL,
    100000000000ULL,
    1000000000000ULL,
    10000000000000ULL,
    100000000000000ULL,
    1000000000000000ULL,
    10000000000000000ULL,
    100000000000000000ULL,
    1000000000000000000ULL,
    10000000000000000000ULL,
};

// The number of decimal digits of value, without a loop: a value of b bits
// has floor(b * log10(2)) or one more digits (1233 / 4096 is just above
// log10(2)), and one comparison tells which. 0 has one digit.
inline std::size_t decimal_length(std::uint64_t value) {
  const std::uint64_t odd = value | 1;  // the same digits, and one for 0
  const auto bits = static_cast<std::size_t>(std::bit_width(odd));
  const std::size_t fewer = (bits * 1233) >> 12;
  return fewer + static_cast<std::size_t>(odd >= POWERS_OF_TEN[fewer]);
}

// The digits of value written backwards, ending just before end.
inline void write_digits_before(char* end, std::uint64_t value) {
  while (value >= 100) {
    end -= 2;
    std::memcpy(end, DIGIT_PAIRS + 2 * (value % 100), 2);
    value /= 100;
  }
  if (value >= 10) {
    std::memcpy(end - 2, DIGIT_PAIRS + 2 * value, 2);
  } else {
    end[-1] = static_cast<char>('0' + value);
  }
}

// value in decimal ("%u").
inline char* write_decimal(char* out, std::uint64_t value) {
  char* end = out + decimal_length(value);
  write_digits_before(end, value);
  return end;
}

// A 16-bit value in decimal, for the lines of a report: the five digits
// are put together in a register, the leading zeros shifted out and eight
// bytes stored, so the number's length steers no branch. The bytes after
// the digits are overwritten by what the line writes next: there must be
// room for eight bytes.
inline char* write_u16(char* out, std::uint16_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    const std::uint32_t v = value;
    const std::uint32_t hundreds = v / 100;  // 0 to 655
    std::uint16_t low;
    std::uint16_t middle;
    std::memcpy(&low, DIGIT_PAIRS + 2 * (v - 100 * hundreds), 2);
    std::memcpy(&middle, DIGIT_PAIRS + 2 * (hundreds % 100), 2);
    const std::uint64_t digits =
        std::uint64_t{'0' + hundreds / 100} | std::uint64_t{middle} << 8 | std::uint64_t{low} << 24;
    const std::size_t length = decimal_length(v);
    const std::uint64_t word = digits >> (8 * (5 - length));
    std::memcpy(out, &word, 8);
    return out + length;
  } else {
    return write_decimal(out, value);
  }
}

// At least two digits ("%02u"). Four-digit values (the years of dates)
// take two pairs.
inline char* write_two_digits(char* out, std::uint64_t value) {
  if (value < 100) {
    std::memcpy(out, DIGIT_PAIRS + 2 * value, 2);
    return out + 2;
  }
  if (value >= 1000 && value < 10000) {
    std::memcpy(out, DIGIT_PAIRS + 2 * (value / 100), 2);
    std::memcpy(out + 2, DIGIT_PAIRS + 2 * (value % 100), 2);
    return out + 4;
  }
  return write_decimal(out, value);
}

inline char* write_blanks(char* out, std::size_t n) {
  std::memset(out, ' ', n);
  return out + n;
}

inline char* write_text(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// text left-aligned in width columns ("%-20s"); a longer text widens them.
inline char* write_left(char* out, std::string_view text, std::size_t width) {
  out = write_text(out, text);
  return text.size() < width ? write_blanks(out, width - text.size()) : out;
}

// The characters that value takes with thousands separators.
inline std::size_t thousands_length(std::uint64_t value) {
  const std::size_t digits = decimal_length(value);
  return digits + (digits - 1) / 3;
}

namespace text_detail {
// ",000" to ",999": one group of a number with thousands separators, 4 bytes.
constexpr std::array<char, 4000> make_groups() {
  std::array<char, 4000> groups{};
  for (std::size_t g = 0; g < 1000; ++g) {
    groups[4 * g] = ',';
    groups[4 * g + 1] = static_cast<char>('0' + g / 100);
    groups[4 * g + 2] = static_cast<char>('0' + g / 10 % 10);
    groups[4 * g + 3] = static_cast<char>('0' + g % 10);
  }
  return groups;
}
inline constexpr std::array<char, 4000> GROUPS = make_groups();
// 0 in bytes 0 to 15, 0xff in 16 to 31: the 8 bytes from 16 - n + b are a
// word's lanes from byte n on, for the word at byte b of a 16-byte text.
constexpr std::array<unsigned char, 32> make_lanes_from() {
  std::array<unsigned char, 32> t{};
  for (std::size_t k = 16; k < 32; ++k) t[k] = 0xff;
  return t;
}
inline constexpr std::array<unsigned char, 32> LANES_FROM = make_lanes_from();
}  // namespace text_detail

// value with a "," between groups of three digits, right-aligned in width
// columns ("%10s" of the text; width 0 for none).
inline char* write_thousands(char* out, std::uint64_t value, std::size_t width = 0) {
  const std::size_t length = thousands_length(value);
  // Blank all the columns first: width is a constant where it is not 0.
  write_blanks(out, width);
  if (length < width) out += width - length;
  char* end = out + length;
  char* p = end;
  while (value >= 1000) {
    const std::uint64_t group = value % 1000;
    value /= 1000;
    p -= 4;
    std::memcpy(p, text_detail::GROUPS.data() + 4 * group, 4);  // one copy a group
  }
  write_digits_before(p, value);
  return end;
}

// A number of 32 bits (a record's size, most totals) as
// write_thousands(out, size, width) writes it, width from 10 to 13, for
// the lines of a report: the text padded with zeros to ten digits is put
// together in two words, the lanes before the number blanked, and sixteen
// bytes stored from where the column begins, so the number's length steers
// no branch. There must be room for sixteen bytes; the bytes after the
// column are overwritten by what the line writes next.
inline char* write_size_column(char* out, std::uint32_t size, std::size_t width = 10) {
  if constexpr (std::endian::native == std::endian::little) {
    const std::uint32_t billions = size / 1000000000;  // 0 to 4
    const std::uint32_t below_billions = size % 1000000000;
    const std::uint32_t millions = below_billions / 1000000;
    const std::uint32_t thousands = below_billions / 1000 % 1000;
    const std::uint32_t units = below_billions % 1000;
    // Bytes 0 to 15: three blanks, the billions' digit and the three
    // groups (",ddd" each): 13 characters "d,ddd,ddd,ddd" at bytes 3 to 15.
    std::uint32_t millions_group;
    std::memcpy(&millions_group, text_detail::GROUPS.data() + 4 * millions, 4);
    std::uint64_t low = std::uint64_t{0x202020} | std::uint64_t{'0' + billions} << 24 |
                        std::uint64_t{millions_group} << 32;
    std::uint32_t thousands_group;
    std::uint32_t units_group;
    std::memcpy(&thousands_group, text_detail::GROUPS.data() + 4 * thousands, 4);
    std::memcpy(&units_group, text_detail::GROUPS.data() + 4 * units, 4);
    std::uint64_t high = std::uint64_t{thousands_group} | std::uint64_t{units_group} << 32;
    // The number is the last length bytes; the ones before it become blanks.
    const std::size_t length = thousands_length(size);
    const std::size_t number_at = 16 - length;  // 3 to 15
    constexpr std::uint64_t blanks = 0x2020202020202020ULL;
    std::uint64_t low_kept;
    std::uint64_t high_kept;
    std::memcpy(&low_kept, text_detail::LANES_FROM.data() + 16 - number_at, 8);
    std::memcpy(&high_kept, text_detail::LANES_FROM.data() + 24 - number_at, 8);
    low = (low & low_kept) | (blanks & ~low_kept);
    high = (high & high_kept) | (blanks & ~high_kept);
    // The column is the last max(width, length) bytes, 10 to 13: the words
    // are moved down by the 3 to 6 bytes before it.
    const std::size_t columns = length > width ? length : width;
    const unsigned shift = static_cast<unsigned>(8 * (16 - columns));  // 24 to 48
    const std::uint64_t first = low >> shift | high << (64 - shift);
    const std::uint64_t second = high >> shift;
    std::memcpy(out, &first, 8);
    std::memcpy(out + 8, &second, 8);
    return out + columns;
  } else {
    return write_thousands(out, size, width);
  }
}

// zone:net/node, or zone:net/node.point when point is not 0.
inline char* write_addr(char* out, node_addr addr) {
  out = write_decimal(out, addr.zone);
  *out++ = ':';
  out = write_decimal(out, addr.net);
  *out++ = '/';
  out = write_decimal(out, addr.node);
  if (addr.point != 0) {
    *out++ = '.';
    out = write_decimal(out, addr.point);
  }
  return out;
}

// The same, left-aligned in width columns, for the lines of a report (room
// for eight bytes past the address). The columns are blanked first (width
// is a constant at every call: a few stores) and the address written over
// them.
inline char* write_addr_left(char* out, node_addr addr, std::size_t width) {
  write_blanks(out, width);
  char* end = write_u16(out, addr.zone);
  *end++ = ':';
  end = write_u16(end, addr.net);
  *end++ = '/';
  end = write_u16(end, addr.node);
  if (addr.point != 0) {
    *end++ = '.';
    end = write_u16(end, addr.point);
  }
  // The bytes that write_u16() stored past the address are blanked again.
  if (end < out + width) {
    write_blanks(end, 8);
    return out + width;
  }
  return end;
}

// dd/mm/yyyy as "%02u/%02u/%02u" prints it. A date of two-digit day and
// month and a four-digit year, as nearly every record has, is put together
// in a word and two bytes: no length steers a branch, and a listing's lines
// in the order of their groups meet a new date at nearly every line.
inline char* write_date(char* out, rec_date date) {
  if constexpr (std::endian::native == std::endian::little) {
    if (date.day < 100 && date.month < 100 && date.year >= 1000 && date.year < 10000) [[likely]] {
      std::uint16_t day;
      std::uint16_t month;
      std::uint16_t century;
      std::uint16_t year;
      std::memcpy(&day, DIGIT_PAIRS + 2 * date.day, 2);
      std::memcpy(&month, DIGIT_PAIRS + 2 * date.month, 2);
      std::memcpy(&century, DIGIT_PAIRS + 2 * (date.year / 100), 2);
      std::memcpy(&year, DIGIT_PAIRS + 2 * (date.year % 100), 2);
      const std::uint64_t word = std::uint64_t{day} | std::uint64_t{'/'} << 16 |
                                 std::uint64_t{month} << 24 | std::uint64_t{'/'} << 40 |
                                 std::uint64_t{century} << 48;
      std::memcpy(out, &word, 8);
      std::memcpy(out + 8, &year, 2);
      return out + 10;
    }
  }
  out = write_two_digits(out, date.day);
  *out++ = '/';
  out = write_two_digits(out, date.month);
  *out++ = '/';
  return write_two_digits(out, date.year);
}

// --- the formatters ---

// 1234567 gives "1,234,567".
FixedText<THOUSANDS_TEXT_SIZE> format_thousands(std::uint64_t value);

// zone:net/node, or zone:net/node.point; every component unsigned.
FixedText<ADDR_TEXT_SIZE> format_addr(node_addr addr);

// text without its trailing blanks and control characters (every byte up to
// 32); bytes from 128 up stay. The text itself is not changed: the result
// is the shorter view.
inline std::string_view trim_right(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= 32) --n;
  return text.substr(0, n);
}

// "Jan" to "Dec", entry month - 1.
extern const std::array<std::string_view, 12> month_names;
// The month's abbreviation, or MONTH_PLACEHOLDER for a month outside 1 to 12
// (the records' dates are not checked).
inline constexpr std::string_view MONTH_PLACEHOLDER = "???";
std::string_view month_name(std::uint16_t month);

}  // namespace orven
