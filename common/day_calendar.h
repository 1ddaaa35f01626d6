// The analyser's calendar: an unsigned 16-bit count of days since 1 January
// 1970. Every year divisible by 4 is a leap year (2100 too), and all
// arithmetic wraps modulo 65536, so the numbers agree with the Gregorian
// calendar up to 28 February 2100 and dates round-trip from 1 January 1980
// to 5 June 2149. Outside that range the results wrap as documented below;
// the period and no-traffic logic relies on exactly this arithmetic.
#pragma once

#include <cstdint>

#include "common/stat_rec.h"

namespace orven {

// The analyser's and the chart's days since 1 January 1970, modulo 65536.
using day_number = std::uint16_t;

// Day number of a date. The day is not checked against the month's length
// (day 0 is the last day of the month before, 32 January is 1 February).
// A month outside 1 to 12 has no entry in the month table; such a month
// counts as January (no days before it), so the result is still defined.
day_number to_day_number(rec_date date);

// Date of a day number; right for 3652 (1 January 1980) to 65535 (5 June
// 2149). Numbers below 3652 give dates from 6 June 2149 to 5 June 2159.
rec_date from_day_number(day_number n);

// Days from b to a, as a signed 16-bit difference of the day numbers.
std::int16_t days_between(rec_date a, rec_date b);

rec_date date_minus_days(rec_date date, std::uint16_t n);
rec_date date_plus_days(rec_date date, std::uint16_t n);

// Unsigned comparisons of the day numbers.
bool date_after(rec_date a, rec_date b);
bool date_before(rec_date a, rec_date b);

// The day number of the date asked for last, kept until another date is
// asked for: records come in date order, so most share the one before.
class DayCache {
 public:
  day_number of(rec_date date) {
    // The fields packed into one number: two dates are equal when their
    // keys are. The first key matches no date.
    const std::uint64_t key =
        std::uint64_t{date.day} | std::uint64_t{date.month} << 16 | std::uint64_t{date.year} << 32;
    if (key != key_) {
      key_ = key;
      day_ = to_day_number(date);
    }
    return day_;
  }

 private:
  std::uint64_t key_ = ~std::uint64_t{0};
  day_number day_ = 0;
};

}  // namespace orven
