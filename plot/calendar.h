// The chart's own calendar: day numbers that do not wrap, for every date a
// record can hold, and the periods of the chart laid out from today back.
//
// The analyser's 16-bit day numbers (common/day_calendar.h) wrap in 2149
// and count 2100 as a leap year; the chart places every record in the
// period its date names, so it counts days in the Gregorian calendar,
// proleptic, years 1 to 65535.
//
// Every unit is aligned on today, so that a period's place never depends on
// the earliest record and one pass can put each record where it belongs:
//   days   periods of n days, the last one ending today, counting back;
//   week   Monday to Sunday;
//   month  calendar months;
//   year   calendar years.
// A period is named by how many periods it lies before today's (0: the
// period holding today, which is still running).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/stat_rec.h"

namespace orven {

// Days since 1 January 1970; negative before.
using civil_day = std::int32_t;

// A day from 1 to the month's length, a month from 1 to 12, a year from 1.
bool is_valid_date(rec_date date);
// The day number of a valid date.
civil_day civil_day_of(rec_date date);
// The date of a day number from 1 January of year 1 to 31 December 65535.
rec_date date_of_civil_day(civil_day day);
// The day before a valid date.
rec_date day_before(rec_date date);

enum class PeriodUnit { days, week, month, year };

// "7 days", "1 day", "1 week", "1 month", "1 year": one period's length.
// "week", "month" or "year"; empty for periods of days, whose length is
// their number.
std::string_view calendar_unit_word(PeriodUnit unit);

std::string period_length_text(PeriodUnit unit, std::uint32_t days);

class PeriodGrid {
 public:
  // days: the length of a period of PeriodUnit::days, at least 1.
  PeriodGrid(PeriodUnit unit, std::uint32_t days, rec_date today);

  // How many periods before today's the period holding date lies; date is
  // valid, day its number, and not after today.
  std::uint32_t back_of(rec_date date, civil_day day) const;

  // The first day of the period back periods before today's, and the first
  // day after it (for today's, its full end: after today).
  civil_day start_of(std::uint32_t back) const;
  civil_day end_of(std::uint32_t back) const;

 private:
  static std::int32_t month_index(rec_date date) { return date.year * 12 + (date.month - 1); }

  PeriodUnit unit_;
  std::uint32_t days_;
  rec_date today_;
  civil_day today_day_;
  civil_day today_monday_;
};

// The most periods a chart gets from the unit chosen for its span.
inline constexpr std::uint32_t SPAN_PERIODS_MAX = 200;

}  // namespace orven
