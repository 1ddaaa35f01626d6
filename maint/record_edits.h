// What the rearrangement changes in a kept record, in place: the date it is
// written with, and (where there are removal masks) the area tag in
// capitals, as the masks saw it. Both ways of holding the records make
// these edits here: the store as it loads them, the keys as they are
// written out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/field_words.h"
#include "common/stat_rec.h"
#include "maint/tool_calendar.h"

namespace orven {

// The six bytes of a received date: day, month and the four-digit year;
// 0.0.0 for BAD_DATE.
inline void store_received_date(std::uint8_t* received, date_number date) {
  const date_fields fields = from_date_number(date);
  store_u16(received, static_cast<std::uint16_t>(fields.day));
  store_u16(received + 2, static_cast<std::uint16_t>(fields.month));
  store_u16(received + 4, static_cast<std::uint16_t>(fields.year));
}

class KeptRecordEdits {
 public:
  explicit KeptRecordEdits(bool upper_case_tags) : upper_case_tags_(upper_case_tags) {}

  // The record (STAT_REC_SIZE bytes) as it is kept, dated `date`. The date's
  // bytes are made once for a run of records of one date.
  void apply(std::uint8_t* record, date_number date) {
    if (date != date_) {
      date_ = date;
      store_received_date(received_, date);
    }
    std::memcpy(record + stat_rec_offset::received, received_, sizeof received_);
    if (upper_case_tags_) upper_case_tag(record);
  }

 private:
  bool upper_case_tags_;
  date_number date_ = INT32_MIN;  // no record's
  std::uint8_t received_[6] = {};
};

}  // namespace orven
