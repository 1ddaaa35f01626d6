/*
 * Converts between dates and 16-bit day numbers by plain arithmetic and two month tables, with no
 * state kept between calls. The other functions all go through to_day_number(): differences and
 * comparisons work on the numbers, and adding or subtracting days turns the wrapped sum back with
 * from_day_number().
 */
#include "common/day_calendar.h"

namespace orven {
namespace {

constexpr std::uint16_t days_before_month[12] = {0,   31,  59,  90,  120, 151,
                                                 181, 212, 243, 273, 304, 334};
constexpr std::uint16_t month_length[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

}  // namespace

day_number to_day_number(rec_date date) {
  const bool leap = date.year % 4 == 0;
  std::int32_t d = date.day - 1;
  if (leap && date.month > 2) d = date.day;  // this year's leap day lies before the date
  if (date.month >= 1 && date.month <= 12) d += days_before_month[date.month - 1];
  const std::int32_t y = static_cast<std::int32_t>(date.year) - 1970;
  // For 1972, y is 2 and the term 0, as its own leap day is added above; for 1973, y is 3 and the
  // term 1. For 31 December 1969 the sum is 30 + 334 + 0 - 365 = -1, stored as 65535.
  d += (y + 1) / 4;  // leap days of 1970 .. year-1; truncates toward zero
  d += 365 * y;
  return static_cast<day_number>(d);  // modulo 65536
}

rec_date from_day_number(day_number n) {
  // Numbers below 3652 wrap here: 0 becomes 61884, which comes out as 6 June 2149.
  const std::uint16_t m = static_cast<std::uint16_t>(n - 3652);  // days since 1 January 1980
  std::uint32_t year = 1980 + 4 * (m / 1461u);
  std::uint32_t r = m % 1461u;  // day within a four-year cycle starting with a leap year
  if (r >= 366) {
    r -= 366;
    // The year must be advanced before r is reduced to the day within that year.
    year += 1 + r / 365;
    r %= 365;
  }
  std::uint32_t doy = r + 1;
  rec_date result;
  result.year = static_cast<std::uint16_t>(year);
  if (year % 4 == 0) {
    if (doy == 60) {
      result.day = 29;
      result.month = 2;
      return result;
    }
    // Days after 29 February move back by one, so that the table with a 28-day February serves
    // leap years too.
    if (doy > 60) --doy;
  }
  std::uint16_t month = 1;
  while (month < 12 && month_length[month - 1] < doy) {
    doy -= month_length[month - 1];
    ++month;
  }
  result.month = month;
  result.day = static_cast<std::uint16_t>(doy);
  return result;
}

std::int16_t days_between(rec_date a, rec_date b) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(to_day_number(a) - to_day_number(b)));
}

rec_date date_minus_days(rec_date date, std::uint16_t n) {
  return from_day_number(static_cast<day_number>(to_day_number(date) - n));
}

rec_date date_plus_days(rec_date date, std::uint16_t n) {
  return from_day_number(static_cast<day_number>(to_day_number(date) + n));
}

bool date_after(rec_date a, rec_date b) {
  return to_day_number(a) > to_day_number(b);
}
bool date_before(rec_date a, rec_date b) {
  return to_day_number(a) < to_day_number(b);
}

}  // namespace orven
