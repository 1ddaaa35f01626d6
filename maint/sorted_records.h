// The loaded records in their new order: through the sorted keys when the
// store is in memory, else in the store's own (sorted) order.
#pragma once

#include <cstdint>
#include <memory>

#include "maint/record_sort.h"
#include "maint/store/record_store.h"

namespace orven {

struct SortedRecords {
  std::unique_ptr<record_store> store;  // nothing for a file without records
  std::unique_ptr<DateKey[]> keys;      // nothing when the store sorts itself
  std::uint32_t count = 0;

  // Copies the k-th record of the new order to out (82 bytes).
  void copy(std::uint32_t k, std::uint8_t* out) const {
    store->get(keys != nullptr ? keys[k].index : k, out);
  }
  // True when the store lost contents (a swap-file page that failed).
  bool damaged() const { return store != nullptr && store->last_error() != 0; }
};

}  // namespace orven
