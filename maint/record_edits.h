// What the rearrangement changes in a kept record, in place: the date it is
// written with, and the area tag upper-cased as the removal masks see it.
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

// a to z of the stored tag, up to its NUL, in capitals.
inline void upper_case_tag(std::uint8_t* record) {
  char* tag = reinterpret_cast<char*>(record + stat_rec_offset::areatag);
  for (std::size_t k = 0; k < AREATAG_SIZE && tag[k] != '\0'; ++k) tag[k] = ascii_upper(tag[k]);
}

}  // namespace orven
