/*
 * Turns the store's numeric codes into failures with a text for the user, one for a store that
 * could not be created and one for a store that failed in use.
 */
#include "maint/store_failure.h"

#include "maint/failure.h"
#include "maint/messages.h"

namespace orven {

namespace {

std::string creation_text(std::uint16_t reason, const std::string& swap_name) {
  if (reason == store_error::NO_MEMORY || reason == store_error::NO_PAGE_SHAPE || reason == 0) {
    return "not enough memory, even for the pages of a swap file";
  }
  // Codes from 10000 up carry the system's number, so 10028 gives back 28. A code that reaches the
  // last return is taken as the bare number from making the file.
  if (reason >= store_error::SWAP_SYSTEM_ERROR) {
    return "the swap file " + swap_name + " could not be written: " +
           Status::error(reason - store_error::SWAP_SYSTEM_ERROR).text();
  }
  return "not enough memory, and the swap file " + swap_name +
         " could not be made: " + Status::error(reason).text();
}

}  // namespace

Status store_creation_failure(std::uint16_t reason, const std::string& swap_name,
                              const std::string& file, std::uint64_t records) {
  return own_failure(Failure::no_memory, file,
                     "cannot hold its " + count_of(records, "record", "records") + ": " +
                         creation_text(reason, swap_name));
}

// Reads last_error(), so it belongs after the caller has found that to be nonzero.
Status store_damage(const record_store& store, const std::string& file, std::string_view when) {
  return own_failure(Failure::nothing_changed, file,
                     "the swap file failed " + std::string(when) + " (store error " +
                         std::to_string(store.last_error()) + ")");
}

}  // namespace orven
