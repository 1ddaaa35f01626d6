// Memory for the analyser's file queues, in large blocks: tens of
// megabytes of queued files are written once and read once, and a block
// is carved up without a call to the heap for each queue's chunk.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace orven {

inline constexpr std::size_t LARGE_BLOCK_BYTES = std::size_t{2} << 20;

using LargeBlock = std::unique_ptr<unsigned char[]>;

// A block of LARGE_BLOCK_BYTES, its contents undefined; empty when memory
// runs out. Of ordinary pages: large ones cost more than they save here.
// On a virtual machine that hands free memory back to its host, a fresh
// large page is one the host must supply again, and clearing them took a
// tenth to a quarter of a listing on one processor; the queues' ordinary
// pages cost a few thousand faults, which a helper takes ahead of need
// where there is a processor to spare (block_supply.h).
inline LargeBlock allocate_large_block() {
  return LargeBlock(new (std::nothrow) unsigned char[LARGE_BLOCK_BYTES]);
}

}  // namespace orven
