// Memory for the analyser's file queues, in large blocks: hundreds of
// megabytes of queued files are written once and read once, and the fewer
// pages they span the fewer faults and address-translation misses they
// cost.
#pragma once

#include <cstddef>
#include <memory>

namespace orven {

inline constexpr std::size_t LARGE_BLOCK_BYTES = std::size_t{2} << 20;

struct LargeBlockRelease {
  void operator()(unsigned char* block) const;
};
using LargeBlock = std::unique_ptr<unsigned char[], LargeBlockRelease>;

// A block of LARGE_BLOCK_BYTES, its contents undefined; empty when memory
// runs out. Where the system has large pages, the block is aligned to its
// size and offered to be backed by one.
LargeBlock allocate_large_block();

}  // namespace orven
