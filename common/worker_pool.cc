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
  stopping_ = true;
  for (std::size_t s = 0; s < shape_.window; ++s) wake(s);
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

bool WorkerPool::may_begin(std::uint64_t item) const {
  return item < given_back_ + shape_.window && item < open_end_;
}

void WorkerPool::wake(std::uint64_t k) {
  Slot& slot = slots_[k % shape_.window];
  // A worker that found it may not begin is waiting by the time this lock
  // is had, and hears the notice.
  { std::lock_guard<std::mutex> lock(slot.mutex); }
  slot.changed.notify_all();
}

// Item k's return, or its opening, may let the item in place k begin: the
// places between the old bound and the new are woken.
void WorkerPool::raise(std::atomic<std::uint64_t>& bound, std::uint64_t to) {
  const std::uint64_t before = bound;
  if (to <= before) return;
  bound = to;
  const std::uint64_t first = std::max(before, to - std::min<std::uint64_t>(to, shape_.window));
  for (std::uint64_t k = first; k < to; ++k) wake(k);
}

void WorkerPool::give_back(std::uint64_t item) {
  raise(given_back_, item);
}

void WorkerPool::open(std::uint64_t end) {
  raise(open_end_, end);
}

void WorkerPool::take(std::uint64_t item) {
  if (threads_.empty()) {
    job_(item, 0);
    return;
  }
  give_back(item);
  Slot& slot = slots_[item % shape_.window];
  std::exception_ptr error;
  {
    std::unique_lock<std::mutex> lock(slot.mutex);
    slot.changed.wait(lock, [&] { return slot.done == item + 1; });
    error = std::exchange(slot.error, nullptr);
  }
  if (error) std::rethrow_exception(error);
}

bool WorkerPool::try_take(std::uint64_t item) {
  if (threads_.empty()) return false;
  give_back(item);
  Slot& slot = slots_[item % shape_.window];
  std::exception_ptr error;
  {
    std::lock_guard<std::mutex> lock(slot.mutex);
    if (slot.done != item + 1) return false;
    error = std::exchange(slot.error, nullptr);
  }
  if (error) std::rethrow_exception(error);
  return true;
}

bool WorkerPool::help(std::size_t worker) {
  std::uint64_t item = next_.load();
  do {
    if (item >= shape_.items || !may_begin(item)) return false;
  } while (!next_.compare_exchange_weak(item, item + 1));
  run_item(item, worker);
  return true;
}

void WorkerPool::take_helping(std::uint64_t item, std::size_t worker) {
  // Without threads, take() does the item: one done here as well would be
  // done twice.
  if (threads_.empty()) {
    take(item);
    return;
  }
  while (!try_take(item)) {
    if (!help(worker)) {
      take(item);
      return;
    }
  }
}

void WorkerPool::run_item(std::uint64_t item, std::size_t worker) {
  Slot& slot = slots_[item % shape_.window];
  // The slot is this worker's until it says the item is done.
  std::exception_ptr error;
  try {
    job_(item, worker);
  } catch (...) {
    error = std::current_exception();
  }
  {
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.done = item + 1;
    slot.error = error;
  }
  slot.changed.notify_all();
}

void WorkerPool::work(std::size_t worker) {
  for (;;) {
    const std::uint64_t first = next_.fetch_add(shape_.run);
    if (first >= shape_.items) return;
    const std::uint64_t end = first + std::min<std::uint64_t>(shape_.run, shape_.items - first);
    for (std::uint64_t item = first; item < end; ++item) {
      Slot& slot = slots_[item % shape_.window];
      {
        std::unique_lock<std::mutex> lock(slot.mutex);
        slot.changed.wait(lock, [&] { return stopping_ || may_begin(item); });
        if (stopping_) return;
      }
      run_item(item, worker);
    }
  }
}

}  // namespace orven
