/*
 * Checks the text helpers against fixed strings and against snprintf. The column writers run on a
 * local buffer and must give what the equivalent printf format gives, with values on the edges
 * where the writers change path, such as powers of ten. The address column is tested with one
 * object kept over many lines, since what it holds from earlier lines must not show.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "common/address_column.h"

namespace orven {
namespace {

TEST(FormatThousands, GroupsOfThree) {
  const struct {
    std::uint64_t value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {999999, "999,999"},
      {1000000, "1,000,000"},
      {4294967295u, "4,294,967,295"},
      {4294967296u, "4,294,967,296"},
      {18446744073709551615u, "18,446,744,073,709,551,615"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_thousands(c.value).view(), c.text) << c.value;
    EXPECT_STREQ(format_thousands(c.value).c_str(), c.text);
  }
}

TEST(FormatThousands, ResultsAreIndependent) {
  const auto first = format_thousands(1000);
  const auto second = format_thousands(2000);
  EXPECT_EQ(first.view(), "1,000");
  EXPECT_EQ(second.view(), "2,000");
}

TEST(DecimalLength, EveryPowerOfTenAndItsNeighbours) {
  EXPECT_EQ(decimal_length(0), 1u);
  std::uint64_t power = 1;
  for (std::size_t digits = 1; digits <= DECIMAL_DIGITS_MAX; ++digits, power *= 10) {
    EXPECT_EQ(decimal_length(power), digits) << power;
    EXPECT_EQ(decimal_length(power + 1), digits) << power + 1;
    // Left out for 1: power - 1 is 0, which has one digit, not none.
    if (power > 1) {
      EXPECT_EQ(decimal_length(power - 1), digits - 1) << power - 1;
    }
    // Leaves before power *= 10 would pass 64 bits: 10 to the 19th is the last power that fits.
    if (digits == DECIMAL_DIGITS_MAX) break;
  }
  EXPECT_EQ(decimal_length(UINT64_MAX), DECIMAL_DIGITS_MAX);
}

// The writers fill their columns as the report's printf formats did.
TEST(Writers, ColumnsAsPrintfFillsThem) {
  const auto written = [](auto write) {
    char buffer[64];
    // The text runs from buffer to the returned end. The 64 bytes also leave room for what
    // write_size_column() and write_addr_left() store past it.
    return std::string(buffer, write(buffer));
  };
  char expected[64];
  // The values cover each path of write_two_digits(): below 100, three digits, exactly four
  // digits, and longer.
  for (const std::uint64_t value : {0ull, 7ull, 99ull, 100ull, 999ull, 1000ull, 1997ull, 9999ull,
                                    10000ull, 65535ull, 1234567890ull, 18446744073709551615ull}) {
    std::snprintf(expected, sizeof expected, "%02" PRIu64, value);
    EXPECT_EQ(written([&](char* p) { return write_two_digits(p, value); }), expected);
    std::snprintf(expected, sizeof expected, "%10s", format_thousands(value).c_str());
    EXPECT_EQ(written([&](char* p) { return write_thousands(p, value, 10); }), expected);
  }
  // Every length from one to ten digits, so the number starts at each possible byte of the 16-byte
  // text.
  for (const std::uint32_t size :
       {0u,        7u,         99u,        100u,        999u,        1000u,      9999u,
        10000u,    99999u,     100000u,    999999u,     1000000u,    9999999u,   10000000u,
        99999999u, 100000000u, 999999999u, 1000000000u, 1234567890u, 4294967295u}) {
    std::snprintf(expected, sizeof expected, "%10s", format_thousands(size).c_str());
    EXPECT_EQ(written([&](char* p) { return write_size_column(p, size); }), expected);
    // The width sets the shift in write_size_column(): a short number in 11 columns moves down 16
    // - 11 = 5 bytes, 40 bits, and in 13 columns 3 bytes, 24 bits.
    for (const int width : {11, 12, 13}) {
      std::snprintf(expected, sizeof expected, "%*s", width, format_thousands(size).c_str());
      EXPECT_EQ(written([&](char* p) {
                  return write_size_column(p, size, static_cast<std::size_t>(width));
                }),
                expected)
          << width;
    }
  }
  // The records' dates are not checked: any field may have any width.
  for (const rec_date date :
       {rec_date{17, 8, 1997}, rec_date{1, 1, 1000}, rec_date{31, 12, 9999}, rec_date{0, 0, 0},
        rec_date{9, 7, 999}, rec_date{99, 99, 10000}, rec_date{100, 5, 2024},
        rec_date{5, 100, 2024}, rec_date{65535, 65535, 65535}}) {
    // 9/7/999 gives "09/07/999", as %02u is a minimum. Years below 1000 or above 9999, and days or
    // months from 100 up, leave the one-word path of write_date().
    std::snprintf(expected, sizeof expected, "%02u/%02u/%02u", unsigned{date.day},
                  unsigned{date.month}, unsigned{date.year});
    EXPECT_EQ(written([&](char* p) { return write_date(p, date); }), expected);
  }
  for (const node_addr addr :
       {node_addr{0, 0, 0, 0}, node_addr{1, 2, 3, 0}, node_addr{2, 5020, 960, 1},
        node_addr{1, 40000, 7, 0}, node_addr{10, 100, 1000, 10000},
        node_addr{65535, 65535, 65535, 65535}}) {
    std::snprintf(expected, sizeof expected, "%-16s", format_addr(addr).c_str());
    // A short address such as 1:2/3 shows that the stray bytes of write_u16() are blanked; the
    // longest, 23 characters, shows that 16 columns are widened, not cut.
    EXPECT_EQ(written([&](char* p) { return write_addr_left(p, addr, 16); }), expected);
  }
}

// More addresses than the column keeps, met in no order, with the longest
// ones among them: each line gets its own address's column, whatever the
// column kept before.
TEST(AddressColumn, EachLineGetsItsOwnAddress) {
  std::vector<node_addr> pool = {{65535, 65535, 65535, 65535}, {0, 0, 0, 0}, {1, 2, 3, 0}};
  for (std::uint16_t k = 0; pool.size() < 5000; ++k) {
    // node is k, so no address repeats; k * 37 wraps at 16 bits from k = 1772 on.
    pool.push_back({static_cast<std::uint16_t>(1 + k % 7), static_cast<std::uint16_t>(k * 37),
                    static_cast<std::uint16_t>(k), static_cast<std::uint16_t>(k % 3 == 0 ? 0 : k)});
  }
  AddressColumn column;
  std::uint32_t state = 1;
  for (int line = 0; line < 40000; ++line) {
    // A fixed seed and arithmetic modulo 2^32 give the same picks in each run; the shift by 8
    // below drops the low bits, which repeat with short periods.
    state = state * 1103515245u + 12345u;
    // Runs of the same few addresses as well as jumps all over the pool.
    const std::size_t pick = line % 4 == 0 ? (state >> 8) % pool.size() : (state >> 8) % 8;
    const node_addr addr = pool[pick];
    char expected[64];
    std::snprintf(expected, sizeof expected, "%-16s", format_addr(addr).c_str());
    char buffer[64];
    ASSERT_EQ(std::string(buffer, column.write(buffer, addr)), expected) << line;
  }
}

TEST(FormatAddr, PointOnlyWhenNotZero) {
  const struct {
    node_addr addr;
    const char* text;
  } cases[] = {
      {{1, 100, 7, 0}, "1:100/7"},
      {{1, 100, 7, 3}, "1:100/7.3"},
      {{1, 40000, 7, 0}, "1:40000/7"},
      {{0, 0, 0, 0}, "0:0/0"},
      {{65535, 65535, 65535, 65535}, "65535:65535/65535.65535"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_addr(c.addr).view(), c.text);
}

TEST(TrimRight, CutsBlanksAndControlCharactersAtTheEndOnly) {
  const struct {
    std::string_view text;
    std::string_view trimmed;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"AREA\t\n\t", "AREA"},
      {"MY AREA  ", "MY AREA"},
      {"AREA\x1f", "AREA"},
      {"AREA\xa0", "AREA\xa0"},
      {"AREA\xff", "AREA\xff"},
      {" AREA", " AREA"},
  };
  // Bytes from 0x80 up are negative where char is signed; the unsigned cast in trim_right() keeps
  // 0xa0 and 0xff from being cut there.
  for (const auto& c : cases) EXPECT_EQ(trim_right(c.text), c.trimmed) << c.text;
}

TEST(MonthName, AbbreviationsAndPlaceholder) {
  EXPECT_EQ(month_name(1), "Jan");
  EXPECT_EQ(month_name(8), "Aug");
  EXPECT_EQ(month_name(12), "Dec");
  // 0 is the edge that month - 1u would turn into a huge index.
  EXPECT_EQ(month_name(0), MONTH_PLACEHOLDER);
  EXPECT_EQ(month_name(13), MONTH_PLACEHOLDER);
  EXPECT_EQ(month_name(65535), MONTH_PLACEHOLDER);
}

}  // namespace
}  // namespace orven
