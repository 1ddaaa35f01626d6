/*
 * Keeps the array's elements in separately allocated heap blocks. create() settles the shape,
 * checks the budget and allocates every block before handing out the store, so later reads and
 * writes only copy bytes at the place address() works out. The block table owns the blocks.
 */
#include "maint/store/memory_store.h"

#include <cstring>
#include <new>

namespace orven {

std::unique_ptr<record_store> memory_store::create(Env& env, const StoreRequest& request,
                                                   std::uint16_t& code) {
  const std::optional<BlockShape> shape =
      find_block_shape(request.rows, request.columns, request.element_size, BLOCK_LIMIT);
  if (!shape || shape->block_count() > UINT32_MAX) {
    code = store_error::BAD_DIMENSIONS;
    return nullptr;
  }
  const std::uint64_t block_bytes = shape->block_elements() * request.element_size;
  const std::uint64_t blocks = shape->block_count();
  // A negative budget is refused before the cast could make it huge, and dividing avoids an
  // overflow in blocks * block_bytes. Two blocks of 41000 bytes need 82000: with 81999 the
  // quotient is 1, so they are refused.
  if (request.memory_budget < 0 ||
      blocks > static_cast<std::uint64_t>(request.memory_budget) / block_bytes) {
    code = store_error::NO_MEMORY;
    return nullptr;
  }
  std::unique_ptr<memory_store> store(new (std::nothrow) memory_store(env, request, *shape));
  if (store == nullptr) {
    code = store_error::NO_MEMORY;
    return nullptr;
  }
  store->blocks_.reset(new (std::nothrow) std::unique_ptr<std::uint8_t[]>[blocks]);
  if (store->blocks_ == nullptr) {
    code = store_error::NO_MEMORY;
    return nullptr;
  }
  // The blocks start with arbitrary contents.
  for (std::uint64_t k = 0; k < blocks; ++k) {
    store->blocks_[k].reset(new (std::nothrow) std::uint8_t[block_bytes]);
    if (store->blocks_[k] == nullptr) {
      code = store_error::NO_MEMORY;
      return nullptr;  // the blocks allocated so far go with the store
    }
  }
  return store;
}

memory_store::memory_store(Env& env, const StoreRequest& request, const BlockShape& shape)
    : record_store(env, request), shape_(shape) {}

// Needs row and column in range: get() checks them only under STORE_CHECK_INDICES.
void memory_store::read_element(std::uint32_t row, std::uint32_t column, void* buffer) {
  std::memcpy(buffer, address(row, column), element_size());
}

void memory_store::write_element(std::uint32_t row, std::uint32_t column, const void* buffer) {
  std::memcpy(address(row, column), buffer, element_size());
}

// Dropping the table frees each block; after a create() that gave up halfway, the entries not yet
// filled are null.
void memory_store::release() {
  blocks_.reset();
}

}  // namespace orven
