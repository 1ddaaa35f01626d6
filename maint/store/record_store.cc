/*
 * Creates a store of the first requested kind that works, and carries the calls common to the
 * kinds. put() and get() check the indices if the options ask for it, then hand over to the kind's
 * write_element() or read_element(). A bad index goes to fail(), which keeps the code and signals
 * it.
 */
#include "maint/store/record_store.h"

#include "maint/store/memory_store.h"
#include "maint/store/swap_file_store.h"

namespace orven {

record_store::Creation record_store::create(Env& env, const StoreRequest& request) {
  Creation creation;
  if (request.rows == 0 || request.columns == 0) {
    creation.reason = store_error::BAD_DIMENSIONS;
    return creation;
  }
  // Told apart here, because memory_store::create() would report a zero size as BAD_DIMENSIONS.
  if (request.element_size == 0) {
    creation.reason = store_error::ZERO_ELEMENT_SIZE;
    return creation;
  }
  // Nothing was tried when the order holds only kinds this system lacks.
  creation.reason = store_error::NO_MEMORY;
  for (const StoreKind kind : request.kind_order) {
    std::uint16_t code = 0;
    switch (kind) {
      case StoreKind::memory:
        creation.store = memory_store::create(env, request, code);
        break;
      case StoreKind::swap_file:
        creation.store = swap_file_store::create(env, request, code);
        break;
      case StoreKind::expanded:
      case StoreKind::extended:
        // Moves to the next kind with reason untouched, so the code of an earlier kind that failed
        // is kept.
        continue;
    }
    if (creation.store) {
      creation.reason = 0;
      return creation;
    }
    creation.reason = code;
  }
  return creation;
}

record_store::record_store(Env& env, const StoreRequest& request)
    : env_(env),
      rows_(request.rows),
      columns_(request.columns),
      element_size_(request.element_size),
      options_(request.options) {}

// Indices count from 0, so row == rows_ is already out. When both are out, only the row is
// reported.
bool record_store::indices_fit(std::uint32_t row, std::uint32_t column) {
  if ((options_ & STORE_CHECK_INDICES) == 0) return true;
  if (row >= rows_) {
    fail(store_error::ROW_OUT_OF_RANGE);
    return false;
  }
  if (column >= columns_) {
    fail(store_error::COLUMN_OUT_OF_RANGE);
    return false;
  }
  return true;
}

void record_store::put(std::uint32_t row, std::uint32_t column, const void* buffer) {
  if (indices_fit(row, column)) write_element(row, column, buffer);
}

void record_store::get(std::uint32_t row, std::uint32_t column, void* buffer) {
  if (indices_fit(row, column)) read_element(row, column, buffer);
}

// The code is stored before procedure_ runs. A later put() or get() that succeeds does not clear
// it here, while a later failure replaces it.
void record_store::fail(std::uint16_t code) {
  last_error_ = code;
  if (procedure_) {
    procedure_(code);
  } else if (bell_) {
    // The bell only draws the operator's attention; the failure itself is
    // kept in last_error() whether or not the console takes it.
    static_cast<void>(env_.standard_output().write("\a", 1));
  }
}

// Called from the derived destructor, while release() still reaches that class's override. Further
// calls do nothing.
void record_store::dispose() {
  if (disposed_) return;
  disposed_ = true;
  release();
}

}  // namespace orven
