#include "common/block_supply.h"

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

BlockSupply::~BlockSupply() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

LargeBlock BlockSupply::take() {
  if (!started_) {
    started_ = true;
    try {
      // Room for the ready blocks first, before the thread shares ready_.
      ready_.reserve(READY_BLOCKS);
      thread_ = std::thread(&BlockSupply::supply, this);
    } catch (const std::exception&) {
      // No thread (or no room): every block is a fresh one.
    }
  }
  if (thread_.joinable()) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!ready_.empty()) {
      LargeBlock block = std::move(ready_.back());
      ready_.pop_back();
      lock.unlock();
      changed_.notify_all();
      return block;
    }
  }
  // None ready: this thread does not wait for one.
  return allocate_large_block();
}

void BlockSupply::supply() {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || ready_.size() < READY_BLOCKS; });
      if (stop_) return;
    }
    LargeBlock block = allocate_large_block();
    if (!block) return;  // out of memory: take() makes its own blocks, or fails
    make_present(block);
    std::lock_guard<std::mutex> lock(mutex_);
    ready_.push_back(std::move(block));  // room reserved: does not throw
  }
}

}  // namespace orven
