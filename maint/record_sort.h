// Sorting the rearranged records by their received date.
#pragma once

#include <cstddef>
#include <cstdint>

#include "maint/store/record_store.h"
#include "maint/tool_calendar.h"

namespace orven {

// Compares two elements: negative, 0 or positive when a belongs before,
// level with or after b.
using element_compare = int (*)(const std::uint8_t* a, const std::uint8_t* b);

// -1, 0 or 1 as the received date of record a is earlier than, the same as
// or later than that of record b. Invalid dates (BAD_DATE) come first; no
// other field takes part.
int compare_received(const std::uint8_t* a, const std::uint8_t* b);

// Sorts the elements first..first+count-1 of the store. Every comparison
// reads two elements and every exchange moves two, through two scratch
// elements; false, with the range unchanged, when those cannot be had.
bool sort_records(record_store& store, std::uint32_t first, std::uint32_t count,
                  element_compare compare);

// A record's sort key: its date and where it stands in the store.
struct DateKey {
  date_number date;
  std::uint32_t index;
};

// The same sort over keys in memory: the keys come out in exactly the order
// in which sort_records with compare_received leaves the records. Many keys
// are sorted on up to `threads` threads (0: the processors the program may
// use, at most 8): the parts that a partition leaves are sorted side by
// side, each by the very steps that one thread takes, so the order is the
// same whatever the number.
void sort_date_keys(DateKey* keys, std::uint32_t count, std::size_t threads = 0);

}  // namespace orven
