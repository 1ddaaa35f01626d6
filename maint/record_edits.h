// What the rearrangement changes in a kept record, in place: the date it is
// written with (the area tag is upper-cased by upper_case_tag, field_words.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/ascii.h"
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

}  // namespace orven
