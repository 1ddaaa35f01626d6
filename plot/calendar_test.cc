/*
 * Checks the calendar against dates whose day numbers and periods are written out by hand. Each
 * period case sends a date through back_of and feeds the count to start_of and end_of, so the
 * three must agree on where the date belongs. The cases gather around leap days, year ends and
 * negative day numbers, where such arithmetic tends to go wrong.
 */
#include "plot/calendar.h"

#include <gtest/gtest.h>

namespace orven {
namespace {

TEST(Calendar, DaysRoundTripAcrossTheWholeRange) {
  // Where the analyser's 16-bit calendar wraps (2149) or counts a leap day
  // that is not (2100), and far before 1970.
  struct {
    rec_date date;
    civil_day day;
  } const cases[] = {
      {{1, 1, 1970}, 0},           {{31, 12, 1969}, -1},  {{29, 2, 2000}, 11016},
      {{1, 3, 2100}, 47541},       {{6, 6, 2149}, 65535}, {{1, 1, 1}, -719162},
      {{31, 12, 65535}, 23217003},
  };
  // Both directions are compared with the table, since two mistakes that cancel out would survive
  // a round trip alone.
  for (const auto& c : cases) {
    EXPECT_EQ(civil_day_of(c.date), c.day)
        << c.date.day << '.' << c.date.month << '.' << c.date.year;
    EXPECT_EQ(date_of_civil_day(c.day), c.date) << c.day;
  }
  EXPECT_EQ(day_before({1, 3, 2100}), (rec_date{28, 2, 2100}));
  EXPECT_EQ(day_before({1, 3, 2000}), (rec_date{29, 2, 2000}));
  // Days -800 to 799 cross 1970 and take in 29 February of 1968 (-672) and of 1972 (789). ASSERT
  // stops at the first failure instead of reporting hundreds.
  for (civil_day d = -800; d < 800; ++d) ASSERT_EQ(civil_day_of(date_of_civil_day(d)), d);
}

// A century year is a leap year only when 400 divides it: 2000 is, 1900 and 2100 are not. Months 0
// and 13 must be refused before they index the month lengths.
TEST(Calendar, ValidDates) {
  EXPECT_TRUE(is_valid_date({29, 2, 2000}));
  EXPECT_TRUE(is_valid_date({29, 2, 1996}));
  EXPECT_FALSE(is_valid_date({29, 2, 2100}));
  EXPECT_FALSE(is_valid_date({29, 2, 1900}));
  EXPECT_FALSE(is_valid_date({31, 4, 1997}));
  EXPECT_FALSE(is_valid_date({0, 8, 1997}));
  EXPECT_FALSE(is_valid_date({1, 13, 1997}));
  EXPECT_FALSE(is_valid_date({1, 0, 1997}));
  EXPECT_FALSE(is_valid_date({1, 1, 0}));
  EXPECT_TRUE(is_valid_date({31, 12, 65535}));
}

// "start..last" of the period back periods before today's.
std::string period_text(const PeriodGrid& grid, std::uint32_t back) {
  const auto text = [](civil_day day) {
    const rec_date d = date_of_civil_day(day);
    return std::to_string(d.day) + "." + std::to_string(d.month) + "." + std::to_string(d.year);
  };
  // end_of is the first day after the period, so one day comes off to show the last.
  return text(grid.start_of(back)) + ".." + text(grid.end_of(back) - 1);
}

TEST(Calendar, PeriodsAreAlignedOnTodayAndHoldTheirDays) {
  struct {
    PeriodUnit unit;
    // Only PeriodUnit::days uses this number; the 7 and 1 in the other rows have no effect.
    std::uint32_t days;
    rec_date today;
    rec_date date;
    std::uint32_t back;
    const char* period;  // of date
  } const cases[] = {
      // Days: the last period ends today, counting back.
      {PeriodUnit::days, 7, {17, 8, 1997}, {17, 8, 1997}, 0, "11.8.1997..17.8.1997"},
      {PeriodUnit::days, 7, {17, 8, 1997}, {10, 8, 1997}, 1, "4.8.1997..10.8.1997"},
      {PeriodUnit::days, 7, {17, 8, 1997}, {11, 8, 1997}, 0, "11.8.1997..17.8.1997"},
      {PeriodUnit::days, 1, {1, 3, 2100}, {28, 2, 2100}, 1, "28.2.2100..28.2.2100"},
      // Weeks from Monday, across a year end (1 January 1998 a Thursday).
      {PeriodUnit::week, 7, {17, 8, 1997}, {17, 8, 1997}, 0, "11.8.1997..17.8.1997"},
      {PeriodUnit::week, 7, {18, 8, 1997}, {17, 8, 1997}, 1, "11.8.1997..17.8.1997"},
      {PeriodUnit::week, 7, {5, 1, 1998}, {31, 12, 1997}, 1, "29.12.1997..4.1.1998"},
      {PeriodUnit::week, 7, {5, 1, 1998}, {4, 1, 1998}, 1, "29.12.1997..4.1.1998"},
      {PeriodUnit::week, 7, {1, 1, 1970}, {28, 12, 1969}, 1, "22.12.1969..28.12.1969"},
      // Months and years across leap days.
      {PeriodUnit::month, 1, {17, 8, 1997}, {1, 8, 1997}, 0, "1.8.1997..31.8.1997"},
      {PeriodUnit::month, 1, {17, 8, 1997}, {29, 2, 1996}, 18, "1.2.1996..29.2.1996"},
      {PeriodUnit::month, 1, {1, 3, 2000}, {29, 2, 2000}, 1, "1.2.2000..29.2.2000"},
      {PeriodUnit::month, 1, {15, 3, 2100}, {28, 2, 2100}, 1, "1.2.2100..28.2.2100"},
      {PeriodUnit::month, 1, {17, 1, 1998}, {31, 12, 1997}, 1, "1.12.1997..31.12.1997"},
      {PeriodUnit::year, 1, {17, 8, 1997}, {31, 12, 1996}, 1, "1.1.1996..31.12.1996"},
      {PeriodUnit::year, 1, {17, 8, 2150}, {1, 1, 2150}, 0, "1.1.2150..31.12.2150"},
  };
  for (const auto& c : cases) {
    const PeriodGrid grid(c.unit, c.days, c.today);
    // 28 December 1969 is day -4. Division towards zero would put it in the week of Monday the
    // 29th, 0 periods back; floor division gives the expected 1.
    const std::uint32_t back = grid.back_of(c.date, civil_day_of(c.date));
    EXPECT_EQ(back, c.back) << c.period;
    EXPECT_EQ(period_text(grid, back), c.period);
  }
}

}  // namespace
}  // namespace orven
