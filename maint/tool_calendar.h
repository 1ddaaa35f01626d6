// The maintenance tool's calendar: every date is a date_number, a signed
// 32-bit count of days from 1 January 1600 (Gregorian), valid up to
// 31 December 3999; BAD_DATE stands for every invalid date.
//
// Day, month and year enter as signed 16-bit numbers. A record's unsigned
// fields above 32767 therefore arrive negative and are never valid. A year
// from 0 to 99 means 1900 plus that number; a negative year is left as it
// is (and so stays invalid) rather than becoming a year of the 1800s.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/stat_rec.h"
#include "platform/env.h"

namespace orven {

// The tool's days since 1 January 1600, Gregorian (BAD_DATE: no real day).
using date_number = std::int32_t;

inline constexpr date_number BAD_DATE = -1;
inline constexpr date_number LAST_DATE_NUMBER = 876581;  // 31 December 3999

// Day, month and year as the tool's calendar takes and gives them: a
// record's fields read as signed, which is how it judges them.
struct date_fields {
  std::int16_t day = 0;
  std::int16_t month = 0;
  std::int16_t year = 0;
  friend bool operator==(const date_fields&, const date_fields&) = default;
};

// The received date of a record, each unsigned field read as signed.
inline date_fields fields_of(const rec_date& date) {
  return {static_cast<std::int16_t>(date.day), static_cast<std::int16_t>(date.month),
          static_cast<std::int16_t>(date.year)};
}
// The same from the six bytes of a stored record date.
inline date_fields fields_at(const std::uint8_t* received) {
  return fields_of(decode_rec_date(received));
}

// The six bytes of a stored record date as one number: records of one day
// mostly come in runs, and a run's date needs judging only once.
inline std::uint64_t packed_received(const std::uint8_t* received) {
  std::uint32_t low = 0;
  std::uint16_t high = 0;
  std::memcpy(&low, received, sizeof low);
  std::memcpy(&high, received + sizeof low, sizeof high);
  return low | std::uint64_t{high} << 32;
}
// A number that no stored date packs into (they have 48 bits).
inline constexpr std::uint64_t NO_PACKED_DATE = UINT64_MAX;

// to_date_number of stored record dates, remembering the last one: the
// records of a file mostly come in runs of one day, and the same six bytes
// always give the same number.
class ReceivedDateNumbers {
 public:
  date_number of(const std::uint8_t* received);

 private:
  std::uint8_t last_[6] = {};
  date_number number_ = BAD_DATE;  // of 0.0.0, which last_ starts as
};

bool is_leap_year(std::int16_t year);
// 28 to 31; 0 for a month outside 1 to 12.
int days_in_month(std::int16_t month, std::int16_t year);
// True for a real day from 1 January 1600 to 31 December 3999.
bool is_valid_date(std::int16_t day, std::int16_t month, std::int16_t year);
inline bool is_valid_date(const date_fields& d) {
  return is_valid_date(d.day, d.month, d.year);
}
// BAD_DATE when the date is not valid.
date_number to_date_number(std::int16_t day, std::int16_t month, std::int16_t year);
inline date_number to_date_number(const date_fields& d) {
  return to_date_number(d.day, d.month, d.year);
}
// The full four-digit date; 0, 0, 0 for BAD_DATE (and any other number
// outside the valid range).
date_fields from_date_number(date_number n);

// Today's local date as a date_number.
date_number today_number(Env& env);

// "dd.mm.yyyy", the form -S takes; an invalid date's fields as they are.
std::string date_text(const date_fields& date);
inline std::string date_text(date_number n) {
  return date_text(from_date_number(n));
}

// What date_from_picture puts into the month and year fields that a text
// does not give: the month current when the program started.
struct picture_defaults {
  std::int16_t month = 1;
  std::int16_t year = 1600;
};

// The number of the field marked by `letter` (d, m or y, either case) in
// `picture`, read from the same positions of `text`: `fallback` when the
// picture has no such field or the text is not exactly as long as the
// picture; `error` when the field holds nothing but blanks, is not an
// optional sign followed by digits, or does not fit 16 bits.
std::int16_t field_from_picture(std::string_view picture, std::string_view text, char letter,
                                std::int16_t fallback, std::int16_t error);

// The date that `text` gives by `picture` (e.g. "dd.mm.yyyy"), or BAD_DATE.
// Both are cut at 40 characters; blanks inside a field are skipped and the
// separators are not looked at. Fields the text does not give (because its
// length differs from the picture's) are day 1 and `defaults`.
date_number date_from_picture(std::string_view picture, std::string_view text,
                              const picture_defaults& defaults);

}  // namespace orven
