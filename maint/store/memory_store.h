// Kind 1 of record_store: the array in ordinary memory, cut into equal
// blocks of at most 65519 bytes (block_shape.h).
//
// The original block table had to fit one 64 KiB segment, which limited a
// store to 16374 blocks (about 1 GiB). The table here is an ordinary array,
// so the number of blocks is bounded only by the memory budget (and by
// 32-bit block numbers): files of any size the budget allows stay in memory
// instead of falling to the much slower swap file.
#pragma once

#include <memory>

#include "maint/store/block_shape.h"
#include "maint/store/record_store.h"

namespace orven {

class memory_store final : public record_store {
 public:
  // Nothing, with the reason in `code`, when the blocks exceed the budget
  // or cannot all be allocated (everything allocated is given back).
  static std::unique_ptr<record_store> create(Env& env, const StoreRequest& request,
                                              std::uint16_t& code);
  ~memory_store() override { dispose(); }

  StoreKind kind() const override { return StoreKind::memory; }

 private:
  memory_store(Env& env, const StoreRequest& request, const BlockShape& shape);
  std::uint8_t* address(std::uint32_t row, std::uint32_t column) {
    const BlockShape::Place place = shape_.locate(row, column);
    return blocks_[place.block].get() + place.element * element_size();
  }

  void read_element(std::uint32_t row, std::uint32_t column, void* buffer) override;
  void write_element(std::uint32_t row, std::uint32_t column, const void* buffer) override;
  void release() override;

  BlockShape shape_;
  std::unique_ptr<std::unique_ptr<std::uint8_t[]>[]> blocks_;  // the block table
};

}  // namespace orven
