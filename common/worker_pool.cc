#include "common/worker_pool.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace orven {

WorkerPool::WorkerPool(Shape shape, Job job)
    : shape_(shape),
      job_(std::move(job)),
      slots_(new Slot[shape.window]),
      open_end_(shape.opened ? shape.items : 0) {}

WorkerPool::~WorkerPool() {
  stop();
}

std::size_t WorkerPool::start(std::size_t threads) {
  // Room first: a thread once started is never lost to a full vector.
  threads_.reserve(threads);
  for (std::size_t w = 0; w < threads; ++w) {
    try {
      threads_.emplace_back(&WorkerPool::work, this, w);
    } catch (const std::system_error&) {
      break;  // the system has no more threads to give
    }
  }
  return threads_.size();
}

void WorkerPool::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  for (std::size_t s = 0; s < shape_.window; ++s) slots_[s].free.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

bool WorkerPool::may_begin(std::uint64_t item) const {
  return item < given_back_ + shape_.window && item < open_end_;
}

void WorkerPool::give_back(std::uint64_t item) {
  if (item <= given_back_) return;
  // Item k's return frees the place of item k + window: only the workers
  // waiting for those places are woken.
  const std::uint64_t first =
      std::max(given_back_, item - std::min<std::uint64_t>(item, shape_.window));
  given_back_ = item;
  for (std::uint64_t k = first; k < item; ++k) slots_[k % shape_.window].free.notify_all();
}

void WorkerPool::open(std::uint64_t end) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (end <= open_end_) return;
  const std::uint64_t first =
      std::max(open_end_, end - std::min<std::uint64_t>(end, shape_.window));
  open_end_ = end;
  for (std::uint64_t k = first; k < end; ++k) slots_[k % shape_.window].free.notify_all();
}

void WorkerPool::rethrow(Slot& slot) {
  if (slot.error) std::rethrow_exception(std::exchange(slot.error, nullptr));
}

void WorkerPool::take(std::uint64_t item) {
  if (threads_.empty()) {
    job_(item, 0);
    return;
  }
  Slot& slot = slots_[item % shape_.window];
  {
    std::unique_lock<std::mutex> lock(mutex_);
    give_back(item);
    item_done_.wait(lock, [&] { return slot.done == item + 1; });
  }
  rethrow(slot);
}

bool WorkerPool::try_take(std::uint64_t item) {
  if (threads_.empty()) return false;
  Slot& slot = slots_[item % shape_.window];
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (slot.done != item + 1) return false;
    give_back(item);
  }
  rethrow(slot);
  return true;
}

void WorkerPool::work(std::size_t worker) {
  for (;;) {
    const std::uint64_t first = next_.fetch_add(shape_.run);
    if (first >= shape_.items) return;
    const std::uint64_t end = first + std::min<std::uint64_t>(shape_.run, shape_.items - first);
    for (std::uint64_t item = first; item < end; ++item) {
      Slot& slot = slots_[item % shape_.window];
      {
        std::unique_lock<std::mutex> lock(mutex_);
        slot.free.wait(lock, [&] { return stopping_ || may_begin(item); });
        if (stopping_) return;
      }
      // The slot is this worker's until it says the item is done.
      std::exception_ptr error;
      try {
        job_(item, worker);
      } catch (...) {
        error = std::current_exception();
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        slot.done = item + 1;
        slot.error = error;
      }
      item_done_.notify_one();
    }
  }
}

}  // namespace orven
