/*
 * Converts between calendar dates and day numbers, and reads dates out of text laid out by a
 * picture. Two-digit years are widened by full_year before valid_full decides whether the day is
 * real; to_date_number does its arithmetic only for such days, and from_date_number undoes it.
 * date_from_picture reads three fields with field_from_picture and puts them through the same
 * check, so an unreadable field ends as BAD_DATE just like a day that does not exist.
 */
#include "maint/tool_calendar.h"

#include <cstring>

namespace orven {

namespace {

constexpr int FIRST_YEAR = 1600;
constexpr int LAST_YEAR = 3999;
constexpr int DAYS_IN_400_YEARS = 146097;
constexpr int DAYS_IN_4_YEARS = 1461;
// January and February 1600 have 31 + 29 = 60 days, numbered 0 to 59, so this is also the number
// of 29 February 1600.
constexpr int DAYS_OF_JANUARY_AND_FEBRUARY_1600 = 59;
constexpr std::size_t PICTURE_LIMIT = 40;

// Two-digit years are years of the 1900s; everything else is taken as it is.
int full_year(std::int16_t year) {
  return year >= 0 && year <= 99 ? year + 1900 : year;
}

int month_length(int month, int year) {
  switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
      return 31;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 2:
      return is_leap_year(static_cast<std::int16_t>(year)) ? 29 : 28;
    default:
      return 0;
  }
}

bool valid_full(int day, int month, int year) {
  if (day < 1 || year < FIRST_YEAR || year > LAST_YEAR || month < 1 || month > 12) return false;
  return day <= month_length(month, year);
}

char lower_ascii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool is_leap_year(std::int16_t year) {
  return year % 4 == 0 && year % 4000 != 0 && (year % 100 != 0 || year % 400 == 0);
}

int days_in_month(std::int16_t month, std::int16_t year) {
  return month_length(month, full_year(year));
}

bool is_valid_date(std::int16_t day, std::int16_t month, std::int16_t year) {
  return valid_full(day, month, full_year(year));
}

date_number to_date_number(std::int16_t day, std::int16_t month, std::int16_t year) {
  int y = full_year(year);
  int m = month;
  const int d = day;
  if (!valid_full(d, m, y)) return BAD_DATE;
  // Counted from March, these two months would belong to year -1 after FIRST_YEAR is taken off,
  // and the divisions below cut towards zero, which is right only for years from 0 up.
  if (y == FIRST_YEAR && m == 1) return d - 1;
  if (y == FIRST_YEAR && m == 2) return d + 30;
  // Count months from March, so that the leap day ends the year.
  if (m > 2) {
    m -= 3;
  } else {
    m += 9;
    y -= 1;
  }
  y -= FIRST_YEAR;
  // 15 August 1997 arrives as m = 5 and y = 397: 109572 days for three centuries, 35429 for 97
  // years, 153 for March to July, then 15 + 59, together 145228.
  return (y / 100) * DAYS_IN_400_YEARS / 4 + (y % 100) * DAYS_IN_4_YEARS / 4 + (153 * m + 2) / 5 +
         d + DAYS_OF_JANUARY_AND_FEBRUARY_1600;
}

date_fields from_date_number(date_number n) {
  if (n < 0 || n > LAST_DATE_NUMBER) return {};
  if (n <= DAYS_OF_JANUARY_AND_FEBRUARY_1600) {
    if (n <= 30) return {static_cast<std::int16_t>(n + 1), 1, FIRST_YEAR};
    return {static_cast<std::int16_t>(n - 30), 2, FIRST_YEAR};
  }
  // Takes the sum of to_date_number apart again: century, year, month, day. For 145228, i = 580675
  // gives century 3 and j = 142387, which gives year 97; k = 837 then gives month 5 and day 15,
  // and undoing the shift to March makes that 15 August 1997.
  const int i = 4 * (n - DAYS_OF_JANUARY_AND_FEBRUARY_1600) - 1;
  const int j = 4 * ((i % DAYS_IN_400_YEARS) / 4) + 3;
  int year = 100 * (i / DAYS_IN_400_YEARS) + j / DAYS_IN_4_YEARS;
  const int k = 5 * (((j % DAYS_IN_4_YEARS) + 4) / 4) - 3;
  int month = k / 153;
  const int day = ((k % 153) + 5) / 5;
  if (month < 10) {
    month += 3;
  } else {
    month -= 9;
    year += 1;
  }
  year += FIRST_YEAR;
  return {static_cast<std::int16_t>(day), static_cast<std::int16_t>(month),
          static_cast<std::int16_t>(year)};
}

date_number ReceivedDateNumbers::of(const std::uint8_t* received) {
  // Six zero bytes match the initial last_ and get the initial BAD_DATE, which is right for 0.0.0.
  // last_ and number_ must change together, or a later match returns another date's number.
  if (std::memcmp(received, last_, sizeof last_) != 0) {
    std::memcpy(last_, received, sizeof last_);
    number_ = to_date_number(fields_at(received));
  }
  return number_;
}

date_number today_number(Env& env) {
  const CalendarDate today = env.local_date();
  return to_date_number(static_cast<std::int16_t>(today.day),
                        static_cast<std::int16_t>(today.month),
                        static_cast<std::int16_t>(today.year));
}

std::int16_t field_from_picture(std::string_view picture, std::string_view text, char letter,
                                std::int16_t fallback, std::int16_t error) {
  const char wanted = lower_ascii(letter);
  std::size_t pos = 0;
  while (pos < picture.size() && lower_ascii(picture[pos]) != wanted) ++pos;
  if (pos == picture.size() || text.size() != picture.size()) return fallback;

  // Only the first run of the letter counts; blanks inside it are skipped.
  char field[PICTURE_LIMIT];
  std::size_t length = 0;
  for (; pos < picture.size() && lower_ascii(picture[pos]) == wanted; ++pos) {
    if (text[pos] == ' ') continue;
    if (length == sizeof field) return error;  // longer than any number of 16 bits
    field[length++] = text[pos];
  }
  if (length == 0) return error;

  std::size_t k = 0;
  const bool negative = field[0] == '-';
  if (field[0] == '-' || field[0] == '+') k = 1;
  if (k == length) return error;
  long value = 0;
  for (; k < length; ++k) {
    if (field[k] < '0' || field[k] > '9') return error;
    value = value * 10 + (field[k] - '0');
    // Tested at each digit, so `value` stays small however many digits follow. 32768 has to pass
    // here because -32768 fits 16 bits; without the minus it is refused after the loop.
    if (value > 32768) return error;
  }
  if (negative) value = -value;
  if (value > 32767) return error;
  return static_cast<std::int16_t>(value);
}

date_number date_from_picture(std::string_view picture, std::string_view text,
                              const picture_defaults& defaults) {
  picture = picture.substr(0, PICTURE_LIMIT);
  text = text.substr(0, PICTURE_LIMIT);
  // An unreadable field becomes -1, which no valid date contains, so the one check below covers
  // bad fields and impossible days alike. A year given as "  97" reads as 97 and is taken as 1997.
  const std::int16_t day = field_from_picture(picture, text, 'd', 1, -1);
  const std::int16_t month = field_from_picture(picture, text, 'm', defaults.month, -1);
  const std::int16_t year = field_from_picture(picture, text, 'y', defaults.year, -1);
  if (!is_valid_date(day, month, year)) return BAD_DATE;
  return to_date_number(day, month, year);
}

std::string date_text(const date_fields& date) {
  const auto two_digits = [](int n) {
    std::string text = std::to_string(n);
    // A negative field stays unpadded with its sign, and the year is not padded either: 0.0.0
    // becomes 00.00.0.
    return n >= 0 && n < 10 ? "0" + text : text;
  };
  return two_digits(date.day) + "." + two_digits(date.month) + "." + std::to_string(date.year);
}

}  // namespace orven
