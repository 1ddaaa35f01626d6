/*
 * Checks the day-number calendar in three ways: tables of fixed pairs for both directions, a
 * day-by-day comparison with std::chrono, and a walk over the whole round-trip range. The chrono
 * comparison stops at 28 February 2100, because the next day is 1 March there but 29 February
 * here. The remaining tests cover the arithmetic and comparisons built on the numbers, including
 * the results that wrap and months that the table does not have.
 */
#include "common/day_calendar.h"

#include <gtest/gtest.h>

#include <chrono>

namespace orven {
namespace {

namespace chr = std::chrono;

// The casts are needed because braces refuse to narrow unsigned values to the 16-bit fields.
// Nothing is checked, so impossible dates such as day 0 or month 13 can be built as well.
rec_date ymd(unsigned day, unsigned month, unsigned year) {
  return {static_cast<std::uint16_t>(day), static_cast<std::uint16_t>(month),
          static_cast<std::uint16_t>(year)};
}

rec_date to_rec_date(chr::year_month_day d) {
  // A chrono year converts to int only, hence the two casts; day and month convert to unsigned
  // directly.
  return ymd(static_cast<unsigned>(d.day()), static_cast<unsigned>(d.month()),
             static_cast<unsigned>(static_cast<int>(d.year())));
}

TEST(DayCalendar, ToDayNumberTable) {
  const struct {
    rec_date date;
    day_number n;
  } cases[] = {
      {ymd(1, 1, 1970), 0},
      {ymd(31, 12, 1979), 3651},
      {ymd(1, 1, 1980), 3652},
      {ymd(29, 2, 1980), 3711},
      {ymd(1, 3, 1980), 3712},
      {ymd(17, 8, 1997), 10090},
      {ymd(1, 1, 2000), 10957},
      {ymd(29, 2, 2000), 11016},
      {ymd(28, 2, 2100), 47540},
      {ymd(29, 2, 2100), 47541},
      {ymd(1, 3, 2100), 47542},
      {ymd(5, 6, 2149), 65535},
      {ymd(0, 3, 2000), 11016},
      {ymd(32, 1, 1999), 10623},
      // Before 1970 the numbers wrap: 31 December 1969 shares 5 June 2149's number.
      {ymd(31, 12, 1969), 65535},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_day_number(c.date), c.n)
        << c.date.day << "/" << c.date.month << "/" << c.date.year;
  }
}

TEST(DayCalendar, FromDayNumberTable) {
  const struct {
    day_number n;
    rec_date date;
  } cases[] = {
      {3652, ymd(1, 1, 1980)},  {11016, ymd(29, 2, 2000)}, {47541, ymd(29, 2, 2100)},
      {65535, ymd(5, 6, 2149)}, {0, ymd(6, 6, 2149)},      {3651, ymd(5, 6, 2159)},
  };
  // The last two numbers in the table, 0 and 3651, lie below the 1980 start and come back as dates
  // after 5 June 2149.
  for (const auto& c : cases) EXPECT_EQ(from_day_number(c.n), c.date) << c.n;
}

TEST(DayCalendar, AgreesWithGregorianCalendarUntilFebruary2100) {
  const chr::sys_days epoch = chr::sys_days{chr::year{1970} / 1 / 1};
  const chr::sys_days first = chr::sys_days{chr::year{1980} / 1 / 1};
  const chr::sys_days last = chr::sys_days{chr::year{2100} / 2 / 28};
  for (chr::sys_days d = first; d <= last; d += chr::days{1}) {
    const rec_date date = to_rec_date(chr::year_month_day{d});
    // The count of days runs from 3652 to 47540 here, so the cast to 16 bits loses nothing.
    const auto expected = static_cast<day_number>((d - epoch).count());
    ASSERT_EQ(to_day_number(date), expected) << date.day << "/" << date.month << "/" << date.year;
  }
}

TEST(DayCalendar, RoundTripsEveryDateFrom1980To2149) {
  // Walk the calendar's own (no century rule) dates by day numbers and check
  // that each is a real day of that calendar and comes back unchanged.
  rec_date prev = from_day_number(3652);
  EXPECT_EQ(prev, ymd(1, 1, 1980));
  // The counter is wider than day_number on purpose: a 16-bit one would wrap from 65535 to 0 and
  // the loop would never end.
  for (unsigned n = 3653; n <= 65535; ++n) {
    const rec_date date = from_day_number(static_cast<day_number>(n));
    ASSERT_EQ(to_day_number(date), n);
    // Exactly one step forward is accepted: the next day, the first of the next month, or 1
    // January after 31 December. A date that is skipped or repeated matches none of the three.
    const bool next_day =
        date.year == prev.year && date.month == prev.month && date.day == prev.day + 1;
    const bool next_month = date.year == prev.year && date.month == prev.month + 1 && date.day == 1;
    const bool next_year = date.year == prev.year + 1 && date.month == 1 && date.day == 1 &&
                           prev.month == 12 && prev.day == 31;
    ASSERT_TRUE(next_day || next_month || next_year) << n;
    prev = date;
  }
  EXPECT_EQ(prev, ymd(5, 6, 2149));
}

TEST(DayCalendar, Arithmetic) {
  EXPECT_EQ(date_minus_days(ymd(1, 3, 2000), 1), ymd(29, 2, 2000));
  EXPECT_EQ(date_plus_days(ymd(28, 2, 1999), 1), ymd(1, 3, 1999));
  EXPECT_EQ(date_plus_days(ymd(31, 12, 1999), 1), ymd(1, 1, 2000));
  // 1 January 1980 is 3652; the day before is 3651, which from_day_number() can only read as a
  // date in 2159.
  EXPECT_EQ(date_minus_days(ymd(1, 1, 1980), 1), ymd(5, 6, 2159));
  EXPECT_EQ(date_minus_days(ymd(17, 8, 1997), 7), ymd(10, 8, 1997));
  // The sign follows the first argument: an earlier first date gives a negative result.
  EXPECT_EQ(days_between(ymd(1, 1, 2000), ymd(2, 1, 2000)), -1);
  EXPECT_EQ(days_between(ymd(2, 1, 2000), ymd(1, 1, 2000)), 1);
  EXPECT_EQ(days_between(ymd(2, 1, 2000), ymd(2, 1, 2000)), 0);
  // The difference is a signed 16-bit number: 40000 days read as -25536.
  EXPECT_EQ(days_between(from_day_number(50000), from_day_number(10000)), -25536);
}

TEST(DayCalendar, Comparisons) {
  // A date is neither after nor before itself, so both comparisons are strict.
  EXPECT_FALSE(date_after(ymd(5, 5, 1997), ymd(5, 5, 1997)));
  EXPECT_FALSE(date_before(ymd(5, 5, 1997), ymd(5, 5, 1997)));
  EXPECT_TRUE(date_before(ymd(4, 5, 1997), ymd(5, 5, 1997)));
  EXPECT_TRUE(date_after(ymd(1, 1, 1998), ymd(31, 12, 1997)));
  // Unsigned day numbers: a date before 1970 wraps to the top of the range.
  EXPECT_TRUE(date_after(ymd(31, 12, 1969), ymd(1, 1, 2100)));
}

TEST(DayCalendar, MonthOutsideTableCountsAsJanuary) {
  EXPECT_EQ(to_day_number(ymd(1, 0, 1997)), to_day_number(ymd(1, 1, 1997)));
  EXPECT_EQ(to_day_number(ymd(1, 13, 1997)), to_day_number(ymd(1, 1, 1997)));
  // In a leap year a month past February adds the leap day.
  EXPECT_EQ(to_day_number(ymd(1, 13, 1996)), to_day_number(ymd(2, 1, 1996)));
}

}  // namespace
}  // namespace orven
