#include "common/block_supply.h"

#include <cstdint>
#include <exception>
#include <utility>

namespace orven {
namespace {

// Writes a byte of each page, so that the system makes the pages present
// now. 4096 bytes is the smallest page size of the systems built for;
// writing more often than a page does no harm.
void make_present(LargeBlock& block) {
  volatile unsigned char* bytes = block.get();
  for (std::size_t at = 0; at < LARGE_BLOCK_BYTES; at += 4096) bytes[at] = 0;
}

}  // namespace

// The pool, declared last, stops before the blocks go.
BlockSupply::~BlockSupply() = default;

LargeBlock BlockSupply::take() {
  if (!started_) {
    started_ = true;
    try {
      pool_ = std::make_unique<WorkerPool>(WorkerPool::Shape{.items = UINT64_MAX, .window = PLACES},
                                           [this](std::uint64_t k, std::size_t) { make_ready(k); });
      pool_->start(1);
    } catch (const std::exception&) {
      // No thread (or no room): every block is a fresh one.
    }
  }
  if (pool_ != nullptr && pool_->try_take(next_)) {
    LargeBlock block = std::move(places_[next_++ % PLACES]);
    if (block) return block;
  }
  // None ready: this thread does not wait for one.
  return allocate_large_block();
}

void BlockSupply::make_ready(std::uint64_t k) {
  // Out of memory once: take() makes its own blocks, or fails.
  if (out_of_memory_) return;
  LargeBlock block = allocate_large_block();
  if (!block) {
    out_of_memory_ = true;
    return;
  }
  make_present(block);
  places_[k % PLACES] = std::move(block);
}

}  // namespace orven
