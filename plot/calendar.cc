/*
 * Turns dates into day numbers and back, and lays periods out from today into the past. PeriodGrid
 * works on those numbers: back_of tells how many periods ago a date lies, and start_of and end_of
 * turn that count into days, the end being exclusive. The conversions check nothing, so a doubtful
 * date has to pass is_valid_date first.
 */
#include "plot/calendar.h"

namespace orven {
namespace {

bool is_leap_year(std::int32_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int month_length(std::int32_t year, int month) {
  static constexpr int LENGTHS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : LENGTHS[month - 1];
}

// Floor division, for day numbers before 1970.
std::int32_t floor_div(std::int32_t a, std::int32_t b) {
  // C++ division cuts towards zero, so -1 / 7 is 0; taking one off when the signs differ and a
  // remainder is left gives -1.
  return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

// 1 January 1970 was a Thursday: Monday of that week is day -3.
civil_day monday_of(civil_day day) {
  // The bracket is the weekday, 0 for Monday. For day -4, a Sunday, it is -1 + 7 = 6, so its
  // Monday is day -10.
  return day - (day + 3 - 7 * floor_div(day + 3, 7));
}

}  // namespace

bool is_valid_date(rec_date date) {
  // The month has to be checked before month_length, which uses it as an index into a table of
  // twelve.
  return date.year >= 1 && date.month >= 1 && date.month <= 12 && date.day >= 1 &&
         date.day <= month_length(date.year, date.month);
}

// Counted in eras of 400 years from 1 March of year 0, so that the leap
// day ends a year (the civil-from-days method, H. Hinnant).
civil_day civil_day_of(rec_date date) {
  const std::int32_t year = date.year - (date.month <= 2 ? 1 : 0);
  const std::int32_t era = floor_div(year, 400);
  const std::int32_t year_of_era = year - era * 400;
  const std::int32_t month_from_march = (date.month + 9) % 12;
  // March is month 0 here and February 11. The fraction counts the days before the month: 155 / 5
  // = 31 for April, 308 / 5 = 61 for May.
  const std::int32_t day_of_year = (153 * month_from_march + 2) / 5 + date.day - 1;
  const std::int32_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

rec_date date_of_civil_day(civil_day day) {
  const std::int32_t from_era_zero = day + 719468;
  const std::int32_t era = floor_div(from_era_zero, 146097);
  const std::int32_t day_of_era = from_era_zero - era * 146097;
  // Takes the leap days out before dividing by 365. On an era's last day, 146096, this is (146096
  // - 100 + 4 - 1) / 365 = 399; without the last term it would be 400, a year too many.
  const std::int32_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int32_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int32_t month_from_march = (5 * day_of_year + 2) / 153;
  const std::int32_t month = month_from_march < 10 ? month_from_march + 3 : month_from_march - 9;
  const std::int32_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  return {static_cast<std::uint16_t>(day_of_year - (153 * month_from_march + 2) / 5 + 1),
          static_cast<std::uint16_t>(month), static_cast<std::uint16_t>(year)};
}

rec_date day_before(rec_date date) {
  return date_of_civil_day(civil_day_of(date) - 1);
}

std::string_view calendar_unit_word(PeriodUnit unit) {
  switch (unit) {
    case PeriodUnit::week:
      return "week";
    case PeriodUnit::month:
      return "month";
    case PeriodUnit::year:
      return "year";
    case PeriodUnit::days:
      break;
  }
  return {};
}

std::string period_length_text(PeriodUnit unit, std::uint32_t days) {
  if (unit != PeriodUnit::days) return "1 " + std::string(calendar_unit_word(unit));
  return std::to_string(days) + (days == 1 ? " day" : " days");
}

// A length of 0 becomes 1, as back_of divides by it. today_monday_ is computed from today_day_, so
// the class must keep declaring today_day_ first.
PeriodGrid::PeriodGrid(PeriodUnit unit, std::uint32_t days, rec_date today)
    : unit_(unit),
      days_(days == 0 ? 1 : days),
      today_(today),
      today_day_(civil_day_of(today)),
      today_monday_(monday_of(today_day_)) {}

std::uint32_t PeriodGrid::back_of(rec_date date, civil_day day) const {
  switch (unit_) {
    case PeriodUnit::days:
      // With 7 days and today the 17th, the 11th gives 6 / 7 = 0 and the 10th 7 / 7 = 1. A later
      // date would turn negative and be cast to a huge number.
      return static_cast<std::uint32_t>(today_day_ - day) / days_;
    case PeriodUnit::week:
      return static_cast<std::uint32_t>((today_monday_ - monday_of(day)) / 7);
    case PeriodUnit::month:
      return static_cast<std::uint32_t>(month_index(today_) - month_index(date));
    case PeriodUnit::year:
      return static_cast<std::uint32_t>(today_.year - date.year);
  }
  return 0;
}

civil_day PeriodGrid::start_of(std::uint32_t back) const {
  const auto steps = static_cast<std::int32_t>(back);
  switch (unit_) {
    case PeriodUnit::days:
      return today_day_ + 1 - (steps + 1) * static_cast<std::int32_t>(days_);
    case PeriodUnit::week:
      return today_monday_ - 7 * steps;
    case PeriodUnit::month: {
      // Counting in months needs no special case at year ends: August 1997 is 23971, 18 back is
      // 23953, which splits into year 1996 and remainder 1, February.
      const std::int32_t index = month_index(today_) - steps;
      return civil_day_of(
          {1, static_cast<std::uint16_t>(index % 12 + 1), static_cast<std::uint16_t>(index / 12)});
    }
    case PeriodUnit::year:
      return civil_day_of({1, 1, static_cast<std::uint16_t>(today_.year - steps)});
  }
  return today_day_;
}

civil_day PeriodGrid::end_of(std::uint32_t back) const {
  // An older period ends where the next newer one starts, so the periods leave no gap and never
  // overlap.
  if (back > 0) return start_of(back - 1);
  switch (unit_) {
    case PeriodUnit::days:
      return today_day_ + 1;
    case PeriodUnit::week:
      return today_monday_ + 7;
    case PeriodUnit::month:
      return today_day_ + 1 + month_length(today_.year, today_.month) - today_.day;
    case PeriodUnit::year:
      // Goes by 31 December because 1 January after year 65535 would not fit the 16-bit year.
      return civil_day_of({31, 12, today_.year}) + 1;
  }
  return today_day_ + 1;
}

}  // namespace orven
