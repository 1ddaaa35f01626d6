// The record store's codes (store/record_store.h) as the tool's failures:
// the one place above the store that reads them. The store keeps its own
// codes at its interface; the tool tells the operator what they mean.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "maint/store/record_store.h"
#include "platform/status.h"

namespace orven {

// No store could hold `records` records of `file` (Failure::no_memory):
// `reason` is the creation's code, `swap_name` the swap file it tried.
Status store_creation_failure(std::uint16_t reason, const std::string& swap_name,
                              const std::string& file, std::uint64_t records);

// The store lost contents (`store.last_error()` is not 0) `when` it did
// ("while it held the records"): ORVEN.STA must stay as it was.
Status store_damage(const record_store& store, const std::string& file, std::string_view when);

}  // namespace orven
