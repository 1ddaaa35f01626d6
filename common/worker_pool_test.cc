#include "common/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

namespace orven {
namespace {

// Items taken in order on any number of threads, each slot the worker's
// until its item is done: every item is done once, by its slot's rule.
TEST(WorkerPool, ItemsTakenInOrderWithinTheWindow) {
  struct Case {
    std::uint64_t items;
    std::size_t window;
    std::size_t run;
    std::size_t threads;
  };
  for (const Case c : {Case{0, 1, 1, 2}, Case{1, 1, 1, 1}, Case{1000, 4, 1, 3},
                       Case{1001, 18, 2, 8}, Case{500, 3, 2, 5}, Case{200, 8, 1, 0}}) {
    SCOPED_TRACE(::testing::Message() << c.items << " items, window " << c.window << ", run "
                                      << c.run << ", " << c.threads << " threads");
    std::vector<std::uint64_t> slots(c.window, UINT64_MAX);
    std::atomic<std::uint64_t> given_back{0};
    std::atomic<bool> outside_window{false};
    std::atomic<std::size_t> bad_worker{0};
    WorkerPool pool({.items = c.items, .window = c.window, .run = c.run},
                    [&](std::uint64_t k, std::size_t worker) {
                      if (k >= given_back.load() + c.window) outside_window = true;
                      if (worker >= std::max<std::size_t>(c.threads, 1)) ++bad_worker;
                      slots[k % c.window] = k * 3;
                    });
    EXPECT_EQ(pool.start(c.threads), c.threads);
    for (std::uint64_t k = 0; k < c.items; ++k) {
      given_back = k;
      pool.take(k);
      ASSERT_EQ(slots[k % c.window], k * 3) << k;
      slots[k % c.window] = UINT64_MAX;  // the caller's to change until the next take
    }
    EXPECT_FALSE(outside_window);
    EXPECT_EQ(bad_worker, 0u);
  }
}

// What an item's job throws comes out of that item's take(), after the
// items before it, whether a worker or the caller did it.
TEST(WorkerPool, AThrownItemReachesTheCallerAtItsTurn) {
  for (const std::size_t threads : {std::size_t{0}, std::size_t{1}, std::size_t{4}}) {
    std::vector<int> slots(6, 0);
    WorkerPool pool({.items = 100, .window = 6}, [&](std::uint64_t k, std::size_t) {
      if (k == 37) throw std::bad_alloc();
      slots[k % 6] = static_cast<int>(k);
    });
    pool.start(threads);
    for (std::uint64_t k = 0; k < 37; ++k) {
      pool.take(k);
      EXPECT_EQ(slots[k % 6], static_cast<int>(k)) << threads;
    }
    EXPECT_THROW(pool.take(37), std::bad_alloc) << threads;
  }  // the workers, some waiting for a place, are stopped and joined
}

TEST(WorkerPool, WithoutThreadsTheCallerDoesEachItemAtItsTake) {
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<std::uint64_t> done;
  WorkerPool pool({.items = 5, .window = 2}, [&](std::uint64_t k, std::size_t worker) {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    EXPECT_EQ(worker, 0u);
    done.push_back(k);
  });
  ASSERT_EQ(pool.start(0), 0u);
  EXPECT_FALSE(pool.try_take(0));
  EXPECT_TRUE(done.empty());
  for (std::uint64_t k = 0; k < 5; ++k) {
    pool.take(k);
    EXPECT_EQ(done.size(), k + 1);
  }
}

// Items whose input the caller makes begin only once opened, one at a time
// here as the writer of the work file hands its blocks over.
TEST(WorkerPool, ClosedItemsBeginOnlyOnceOpened) {
  std::atomic<std::uint64_t> opened{0};
  std::atomic<bool> early{false};
  std::vector<std::uint64_t> input(2, 0);
  std::vector<std::uint64_t> output(2, 0);
  WorkerPool pool({.items = UINT64_MAX, .window = 2, .opened = false},
                  [&](std::uint64_t k, std::size_t) {
                    if (k >= opened.load()) early = true;
                    output[k % 2] = input[k % 2] + 1;
                  });
  ASSERT_EQ(pool.start(1), 1u);
  for (std::uint64_t k = 0; k < 300; ++k) {
    if (k > 0) {
      pool.take(k - 1);
      EXPECT_EQ(output[(k - 1) % 2], 10 * (k - 1) + 1);
    }
    input[k % 2] = 10 * k;
    opened = k + 1;
    pool.open(k + 1);
  }
  pool.take(299);
  EXPECT_EQ(output[299 % 2], 2991u);
  EXPECT_FALSE(early);
}

// try_take() never waits: a slow item is not taken until it is done.
// A caller that helps between its takes does items no worker has begun,
// as the worker after the pool's threads: every item is done once, inside
// the window, and taken in order; a slow worker leaves the caller some.
TEST(WorkerPool, ACallerThatHelpsDoesEachItemNoWorkerBegan) {
  for (const std::size_t run : {std::size_t{1}, std::size_t{2}}) {
    SCOPED_TRACE(::testing::Message() << "run " << run);
    constexpr std::uint64_t ITEMS = 600;
    constexpr std::size_t WINDOW = 6;
    std::vector<std::atomic<int>> done(ITEMS);
    std::vector<std::uint64_t> slots(WINDOW, UINT64_MAX);
    std::atomic<std::uint64_t> given_back{0};
    std::atomic<bool> outside_window{false};
    std::atomic<std::uint64_t> by_caller{0};
    WorkerPool pool({.items = ITEMS, .window = WINDOW, .run = run},
                    [&](std::uint64_t k, std::size_t worker) {
                      if (k >= given_back.load() + WINDOW) outside_window = true;
                      if (worker == 1) {
                        ++by_caller;
                      } else if (k % 7 == 0) {
                        std::this_thread::sleep_for(std::chrono::microseconds(200));
                      }
                      ++done[k];
                      slots[k % WINDOW] = k * 3;
                    });
    ASSERT_EQ(pool.start(1), 1u);
    for (std::uint64_t k = 0; k < ITEMS; ++k) {
      given_back = k;
      pool.take_helping(k, 1);
      ASSERT_EQ(slots[k % WINDOW], k * 3) << k;
      slots[k % WINDOW] = UINT64_MAX;
    }
    for (std::uint64_t k = 0; k < ITEMS; ++k) EXPECT_EQ(done[k], 1) << k;
    EXPECT_FALSE(outside_window);
    EXPECT_GT(by_caller, 0u);
    EXPECT_FALSE(pool.help(1));  // none left
  }
  // Without threads the caller's take does each item, once.
  std::vector<int> done(10, 0);
  WorkerPool alone({.items = 10, .window = 2}, [&](std::uint64_t k, std::size_t) { ++done[k]; });
  for (std::uint64_t k = 0; k < 10; ++k) alone.take_helping(k, 1);
  EXPECT_EQ(done, std::vector<int>(10, 1));
}

TEST(WorkerPool, TryTakeDoesNotWait) {
  std::atomic<bool> release{false};
  WorkerPool pool({.items = 3, .window = 3}, [&](std::uint64_t k, std::size_t) {
    while (k == 1 && !release) std::this_thread::yield();
  });
  ASSERT_EQ(pool.start(1), 1u);
  pool.take(0);
  EXPECT_FALSE(pool.try_take(1));
  release = true;
  while (!pool.try_take(1)) std::this_thread::yield();
  pool.take(2);
}

// Leaving early: items not begun never are, begun ones end, and the pool
// is gone without waiting for the rest.
TEST(WorkerPool, StopEndsTheWorkEarly) {
  std::atomic<std::uint64_t> begun{0};
  {
    WorkerPool pool({.items = 1'000'000, .window = 4, .run = 2},
                    [&](std::uint64_t, std::size_t) { ++begun; });
    pool.start(3);
    pool.take(0);
    pool.take(1);
    pool.stop();
    const std::uint64_t at_stop = begun;
    EXPECT_LE(at_stop, 2u + 4u);
  }
  EXPECT_LE(begun, 6u);
}

}  // namespace
}  // namespace orven
