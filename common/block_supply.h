// Large blocks for the file queues, made ready ahead of need on a thread of
// their own. The system clears a fresh page when it is first written; for
// the hundreds of megabytes that the listings queue, that is a fifth of the
// records' thread's time, and here it is spent on another processor.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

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

  void supply();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<LargeBlock> ready_;  // their pages written once
  bool stop_ = false;
  bool started_ = false;
  std::thread thread_;
};

}  // namespace orven
