// The date column of the unsorted listing ("%02u/%02u/%02u"), kept from
// line to line: its lines come in file order, most of them with the date of
// the line before, and copying the column's bytes is cheaper than
// formatting them again. The grouped listings, whose lines change their date
// at nearly every line, write each date (write_date()).
#pragma once

#include <cstddef>
#include <cstring>

#include "common/stat_rec.h"
#include "common/text.h"

namespace orven {

class DateColumn {
 public:
  // Writes date's column at p (room for COPIED bytes) and returns its end.
  char* write(char* p, rec_date date) {
    if (length_ == 0 || !(date == date_)) {
      date_ = date;
      length_ = static_cast<std::size_t>(write_date(text_, date) - text_);
    }
    std::memcpy(p, text_, COPIED);
    return p + length_;
  }

  static constexpr std::size_t COPIED = 24;  // more than "65535/65535/65535"

 private:
  rec_date date_;
  std::size_t length_ = 0;  // 0: no date yet
  char text_[COPIED]{};
};

}  // namespace orven
