// The programs' threads: a few workers that do numbered items of work,
// which the caller takes in number order. Only a window of items is begun
// and not yet given back at any time, so that the caller's memory for them
// (a slot per place in the window, item k in place k % window) stays
// bounded, and an item's slot is the worker's until it is done and the
// caller's from its take() until the next. Where no thread can be started
// the caller does each item itself when it takes it, so a program runs the
// same code, to the same result, on one thread as on many. One background
// worker is the pool of one thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace orven {

class WorkerPool {
 public:
  // Does item on worker (0 to the threads asked for less one; 0 is the
  // caller's thread where none was started). It may throw: what it throws
  // is thrown by the take() of that item.
  using Job = std::function<void(std::uint64_t item, std::size_t worker)>;

  struct Shape {
    std::uint64_t items = 0;  // items 0 to items - 1
    std::size_t window = 1;   // items begun and not given back, at most
    // A worker does this many items in a row (a file read on without seeks).
    std::size_t run = 1;
    // Whether an item may begin at once, or only after open() lets it: for
    // items whose input the caller makes.
    bool opened = true;
  };

  WorkerPool(Shape shape, Job job);
  // stop()
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Starts up to `threads` threads and gives the number started: 0 when
  // the system gave none (std::system_error), and then take() does each
  // item. A std::bad_alloc goes through, the threads started so far kept.
  std::size_t start(std::size_t threads);

  // Lets the items before end begin (with Shape::opened false).
  void open(std::uint64_t end);

  // Waits for item, the next in order after the one taken before it, and
  // gives that one back; without threads, does it here. Throws what the
  // item's job threw.
  void take(std::uint64_t item);
  // take() that does not wait: gives back the items before item, as take()
  // does, and false while item is not done, and always where no thread was
  // started.
  bool try_take(std::uint64_t item);
  // Does the next item that no worker has begun, here as worker, where one
  // may begin now: a caller with a processor of its own helps the workers
  // while it waits. False where there is none.
  bool help(std::size_t worker);
  // take(), with this thread doing, as worker, the items that no worker has
  // begun while item is not done: for a caller with a processor of its own.
  void take_helping(std::uint64_t item, std::size_t worker);

  // Stops the workers and waits for them: an item begun is finished, no
  // other begins. Also when the pool is destroyed.
  void stop();

 private:
  // Each place in the window has its own lock, so that a worker and the
  // caller wait only for each other, never for the other workers.
  struct Slot {
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t done = 0;  // item + 1 of the last item done here
    std::exception_ptr error;
  };

  void work(std::size_t worker);
  // Does item, which the caller claimed, in its slot, and says it is done.
  void run_item(std::uint64_t item, std::size_t worker);
  bool may_begin(std::uint64_t item) const;
  // Wakes the worker that may wait to begin an item in place of k.
  void wake(std::uint64_t k);
  // Gives back the items before item.
  void give_back(std::uint64_t item);
  // Moves bound (given_back_ or open_end_) up to to, waking the places concerned.
  void raise(std::atomic<std::uint64_t>& bound, std::uint64_t to);

  const Shape shape_;
  const Job job_;
  std::unique_ptr<Slot[]> slots_;
  std::atomic<std::uint64_t> next_{0};  // the next item for a worker to claim
  // Changed by the caller, then each place concerned is locked and woken.
  std::atomic<std::uint64_t> given_back_{0};  // every item before it is given back
  std::atomic<std::uint64_t> open_end_;       // items before it may begin
  std::atomic<bool> stopping_{false};

  std::vector<std::thread> threads_;
};

}  // namespace orven
