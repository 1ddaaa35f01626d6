/*
 * Checks the calendar against std::chrono as an independent reckoning, over the whole valid range
 * and in both directions. The other tests pin down the tool's own rules, which chrono does not
 * share: two-digit years, negative fields, the year 4000, the reading of pictures and the
 * remembered record date. 15 August 1997, number 145228, comes back in several of them as a known
 * point.
 */
#include "maint/tool_calendar.h"

#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/fault_env.h"

namespace orven {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::sys_days;
using std::chrono::year;
using std::chrono::year_month_day;

constexpr sys_days ORIGIN = sys_days(year(1600) / 1 / 1);

std::int16_t i16(int v) {
  return static_cast<std::int16_t>(v);
}

TEST(ToolCalendar, EveryDayFrom1600To3999AgreesWithChrono) {
  date_number expected = 0;
  for (sys_days d = ORIGIN; d <= sys_days(year(3999) / 12 / 31); d += std::chrono::days(1)) {
    const year_month_day ymd(d);
    const auto y = i16(static_cast<int>(ymd.year()));
    const auto m = i16(static_cast<int>(static_cast<unsigned>(ymd.month())));
    const auto dd = i16(static_cast<int>(static_cast<unsigned>(ymd.day())));
    ASSERT_EQ(to_date_number(dd, m, y), expected) << y << "-" << m << "-" << dd;
    ASSERT_EQ(from_date_number(expected), (date_fields{dd, m, y})) << expected;
    // Grows by one for each day chrono steps, so a gap or a repeated number fails on the very day
    // where it begins, and the count left at the end proves LAST_DATE_NUMBER.
    ++expected;
  }
  EXPECT_EQ(expected - 1, LAST_DATE_NUMBER);
}

TEST(ToolCalendar, ValidityAgreesWithChronoForEveryMonthAndDay) {
  for (int y = 1600; y <= 3999; ++y) {
    for (int m = 0; m <= 13; ++m) {
      for (int d = -1; d <= 32; ++d) {
        // The bounds come before the chrono call because a day of -1 would turn into a huge
        // unsigned number, beyond what chrono's day can hold. Day 32 and days such as 30 February
        // are left to ok().
        const bool real =
            m >= 1 && m <= 12 && d >= 1 &&
            year_month_day(year(y), month(static_cast<unsigned>(m)), day(static_cast<unsigned>(d)))
                .ok();
        ASSERT_EQ(is_valid_date(i16(d), i16(m), i16(y)), real) << y << "-" << m << "-" << d;
        if (!real) {
          ASSERT_EQ(to_date_number(i16(d), i16(m), i16(y)), BAD_DATE);
        }
      }
    }
  }
}

TEST(ToolCalendar, FixedPoints) {
  struct Case {
    int d, m, y;
    date_number n;
  };
  // The second and third rows stand on the join between the special case for early 1600 and the
  // general formula: 59 is the last number of the one, 60 the first of the other.
  const Case cases[] = {
      {1, 1, 1600, 0},         {29, 2, 1600, 59},      {1, 3, 1600, 60},
      {1, 1, 1980, 138792},    {1, 1, 2000, 146097},   {29, 2, 2000, 146156},
      {31, 12, 3999, 876581},  {15, 8, 97, 145228},    {29, 2, 1900, BAD_DATE},
      {31, 4, 1997, BAD_DATE}, {1, 1, 4000, BAD_DATE}, {31, 12, 1599, BAD_DATE},
      {0, 0, 0, BAD_DATE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_date_number(i16(c.d), i16(c.m), i16(c.y)), c.n) << c.d << "." << c.m << "." << c.y;
  }
  EXPECT_EQ(from_date_number(145228), (date_fields{15, 8, 1997}));
  EXPECT_EQ(from_date_number(BAD_DATE), (date_fields{0, 0, 0}));
}

TEST(ToolCalendar, TwoDigitYearsAreThe1900s) {
  EXPECT_TRUE(is_valid_date(29, 2, 96));  // 1996
  EXPECT_FALSE(is_valid_date(29, 2, 0));  // 1900
  // The year must be widened before the leap year rule is asked: 0 means 1900, with 28 days in
  // February, and 4 means 1904, with 29.
  EXPECT_EQ(days_in_month(2, 0), 28);
  EXPECT_EQ(days_in_month(2, 4), 29);
  EXPECT_EQ(days_in_month(13, 1997), 0);
  EXPECT_EQ(to_date_number(1, 1, 99), to_date_number(1, 1, 1999));
}

TEST(ToolCalendar, FieldsAbove32767AreNegativeAndNeverValid) {
  // 65535 as a stored year is -1: not a year of the 1800s or 1900s.
  rec_date stored{15, 8, 65535};
  EXPECT_EQ(fields_of(stored).year, -1);
  EXPECT_FALSE(is_valid_date(fields_of(stored)));
  // Adding 1900 to every year below 100 would turn -1 into 1899 and -97 into 1803, both within the
  // valid years, so negative years must be left alone.
  for (int year_value : {-1, -97, -1900, -32768}) {
    EXPECT_FALSE(is_valid_date(15, 8, i16(year_value))) << year_value;
  }
  stored = {65535, 8, 1997};
  EXPECT_EQ(to_date_number(fields_of(stored)), BAD_DATE);
}

TEST(ToolCalendar, LeapYears) {
  EXPECT_TRUE(is_leap_year(1600));
  EXPECT_FALSE(is_leap_year(1700));
  EXPECT_TRUE(is_leap_year(2000));
  EXPECT_FALSE(is_leap_year(2100));
  EXPECT_TRUE(is_leap_year(2024));
  EXPECT_FALSE(is_leap_year(4000));  // the 4000 rule, outside the valid years
}

TEST(ToolCalendar, Pictures) {
  const picture_defaults start{5, 2024};  // May 2024
  const date_number first_of_month = to_date_number(1, 5, 2024);
  struct Case {
    const char* text;
    date_number expected;
  };
  // Only the last two texts differ in length from the picture and so fall back on the first of May
  // 2024; the others are judged by their own fields. In "15.+ .1997" the blank is skipped, which
  // leaves a sign without digits.
  const Case cases[] = {
      {"15.08.1997", 145228},   {"15/08/1997", 145228},
      {"15.08.  97", 145228},   {"+5.08.1997", to_date_number(5, 8, 1997)},
      {"32.01.1997", BAD_DATE}, {"29.02.1997", BAD_DATE},
      {"1x.08.1997", BAD_DATE}, {"  .08.1997", BAD_DATE},
      {"15.08.-097", BAD_DATE}, {"-1.08.1997", BAD_DATE},
      {"15.+ .1997", BAD_DATE}, {"1.8.1997", first_of_month},
      {"", first_of_month},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(date_from_picture("dd.mm.yyyy", c.text, start), c.expected) << '"' << c.text << '"';
  }
}

TEST(ToolCalendar, FieldFromPicture) {
  EXPECT_EQ(field_from_picture("dd.mm.yyyy", "15.08.1997", 'M', 7, -1), 8);
  EXPECT_EQ(field_from_picture("DD.MM.YYYY", "15.08.1997", 'd', 7, -1), 15);
  // Only the first run of the letter counts.
  EXPECT_EQ(field_from_picture("dd.mm.dd", "12.34.56", 'd', 7, -1), 12);
  EXPECT_EQ(field_from_picture("dd.mm", "12.34", 'y', 7, -1), 7);
  EXPECT_EQ(field_from_picture("yyyyy", "32767", 'y', 7, -1), 32767);
  EXPECT_EQ(field_from_picture("yyyyy", "40000", 'y', 7, -1), -1);  // does not fit 16 bits
  // The lowest 16-bit number: its digits add up to 32768, which would be refused without the
  // minus.
  EXPECT_EQ(field_from_picture("yyyyyy", "-32768", 'y', 7, -1), -32768);
}

TEST(ToolCalendar, RememberedRecordDatesAreTheSameNumbers) {
  ReceivedDateNumbers dates;
  // The first row equals the object's starting memory, and the repeats are answered from it,
  // BAD_DATE included. 15.8.97 and 15.8.1997 differ in their bytes, so the second is worked out
  // again, to the same number. The last row asks for 0.0.0 once other dates have replaced it.
  const rec_date sequence[] = {{0, 0, 0},     {15, 8, 97},   {15, 8, 97},  {15, 8, 1997},
                               {31, 4, 1997}, {31, 4, 1997}, {1, 1, 1980}, {0, 0, 0}};
  for (const rec_date& d : sequence) {
    std::uint8_t bytes[6];
    store_u16(bytes, d.day);
    store_u16(bytes + 2, d.month);
    store_u16(bytes + 4, d.year);
    EXPECT_EQ(dates.of(bytes), to_date_number(fields_of(d)))
        << d.day << "." << d.month << "." << d.year;
  }
}

TEST(ToolCalendar, TodayIsTheLocalDate) {
  testing::FaultEnv env;
  // A set date keeps the result independent of the day on which the test runs.
  env.set_local_date({15, 8, 1997});
  EXPECT_EQ(today_number(env), 145228);
}

}  // namespace
}  // namespace orven
