/*
 * Compares the text and month helpers with exact expected strings, mostly through tables walked by
 * one loop. The cases sit where the output changes shape: a further separator, a point that is
 * left out, a byte that is cut, a month outside 1 to 12. The tests share no state.
 */
#include "analyser/text.h"

#include <gtest/gtest.h>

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
    // Reads the text up to its terminating zero, which the comparison through view() does not
    // check.
    EXPECT_STREQ(format_thousands(c.value).c_str(), c.text);
  }
}

// Both results are held at once: a buffer shared between the calls would make first read "2,000"
// too.
TEST(FormatThousands, ResultsAreIndependent) {
  const auto first = format_thousands(1000);
  const auto second = format_thousands(2000);
  EXPECT_EQ(first.view(), "1,000");
  EXPECT_EQ(second.view(), "2,000");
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

// 0x1f is the last byte before the blank and is cut. 0xa0 and 0xff are negative where char is
// signed, so a signed comparison with the blank would wrongly cut them.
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
  for (const auto& c : cases) EXPECT_EQ(trim_right(c.text), c.trimmed) << c.text;
}

TEST(MonthName, AbbreviationsAndPlaceholder) {
  EXPECT_EQ(month_name(1), "Jan");
  EXPECT_EQ(month_name(8), "Aug");
  EXPECT_EQ(month_name(12), "Dec");
  EXPECT_EQ(month_name(0), MONTH_PLACEHOLDER);
  EXPECT_EQ(month_name(13), MONTH_PLACEHOLDER);
  EXPECT_EQ(month_name(65535), MONTH_PLACEHOLDER);
}

}  // namespace
}  // namespace orven
