// Large blocks for the file queues, made ready ahead of need on a thread of
// their own. The system clears a fresh page when it is first written, and
// on a virtual machine it may have to get the page from its host first:
// for the tens of megabytes that the listings queue, that time is spent
// here on another processor, not by the records' thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/worker_pool.h"
#include "platform/memory.h"

namespace orven {

class BlockSupply {
 public:
  BlockSupply() = default;
  // Stops the thread and releases the blocks not taken.
  ~BlockSupply();
  BlockSupply(const BlockSupply&) = delete;
  BlockSupply& operator=(const BlockSupply&) = delete;

  // A block of LARGE_BLOCK_BYTES; empty when memory runs out. A ready block
  // when there is one, else a fresh one (the thread is started at the
  // first call).
  LargeBlock take();

 private:
  static constexpr std::size_t READY_BLOCKS = 4;
  // The pool's window: the ready blocks and the place of the one taken.
  static constexpr std::size_t PLACES = READY_BLOCKS + 1;

  void make_ready(std::uint64_t k);

  LargeBlock places_[PLACES];   // block k at k % PLACES, its pages written once
  bool out_of_memory_ = false;  // the supply's thread's own
  std::uint64_t next_ = 0;      // the next block to take from the thread
  bool started_ = false;
  std::unique_ptr<WorkerPool> pool_;  // stopped before the blocks go
};

}  // namespace orven
