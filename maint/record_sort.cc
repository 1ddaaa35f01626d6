#include "maint/record_sort.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include "common/stat_rec.h"
#include "common/worker_pool.h"
#include "maint/quicksort.h"

namespace orven {

namespace {

int compare_dates(date_number a, date_number b) {
  if (a == b) return 0;
  return a > b ? 1 : -1;
}

// The store seen by the quicksort: every step goes through scratch A and B.
struct StoreRange {
  record_store& store;
  std::uint8_t* a;
  std::uint8_t* b;
  element_compare compare_elements;

  int compare(std::uint32_t i, std::uint32_t j) {
    store.get(i, a);
    store.get(j, b);
    return compare_elements(a, b);
  }
  void exchange(std::uint32_t i, std::uint32_t j) {
    store.get(i, a);
    store.get(j, b);
    store.put(i, b);
    store.put(j, a);
  }
};

struct KeyRange {
  DateKey* keys;

  int compare(std::uint32_t i, std::uint32_t j) const {
    return compare_dates(keys[i].date, keys[j].date);
  }
  void exchange(std::uint32_t i, std::uint32_t j) { std::swap(keys[i], keys[j]); }
};

// Parts of at most this many keys are sorted by the thread that has them.
constexpr std::uint32_t PART_FOR_ONE_THREAD = 1 << 16;
constexpr std::size_t MOST_THREADS = 8;

// The keys sorted by several threads that hand each other the parts that
// partitions leave.
class SharedSort {
 public:
  struct Part {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
  };

  // `pending` holds a part of more than PART_FOR_ONE_THREAD keys for every
  // such part there can be at once (they are disjoint).
  SharedSort(DateKey* keys, std::uint32_t count, std::unique_ptr<Part[]> pending)
      : keys_(keys), pending_(std::move(pending)) {
    pending_[pending_count_++] = {0, count};
  }

  // Takes parts until every part is sorted.
  void work() {
    KeyRange ops{keys_};
    for (;;) {
      Part part;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return pending_count_ > 0 || busy_ == 0; });
        if (pending_count_ == 0) return;
        part = pending_[--pending_count_];
        ++busy_;
      }
      sort(ops, part);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        --busy_;
      }
      changed_.notify_all();
    }
  }

 private:
  // The steps of quicksort(), the smaller part handed on while it is large.
  void sort(KeyRange& ops, Part part) {
    QuicksortParts parts;
    for (;;) {
      if (part.count <= PART_FOR_ONE_THREAD) {
        quicksort(ops, part.first, part.count);
        return;
      }
      if (!quicksort_partition(ops, part.first, part.count, parts)) return;
      Part smaller{parts.left_first, parts.left_count};
      Part larger{parts.right_first, parts.right_count};
      if (larger.count < smaller.count) std::swap(smaller, larger);
      if (smaller.count > PART_FOR_ONE_THREAD) {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          pending_[pending_count_++] = smaller;
        }
        changed_.notify_one();
      } else {
        quicksort(ops, smaller.first, smaller.count);
      }
      part = larger;
    }
  }

  DateKey* keys_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::unique_ptr<Part[]> pending_;
  std::size_t pending_count_ = 0;
  std::size_t busy_ = 0;  // threads sorting a part they took
};

}  // namespace

int compare_received(const std::uint8_t* a, const std::uint8_t* b) {
  return compare_dates(to_date_number(fields_at(a + stat_rec_offset::received)),
                       to_date_number(fields_at(b + stat_rec_offset::received)));
}

bool sort_records(record_store& store, std::uint32_t first, std::uint32_t count,
                  element_compare compare) {
  const std::uint16_t size = store.element_size();
  if (size == 0 || count == 0) return true;
  std::unique_ptr<std::uint8_t[]> a(new (std::nothrow) std::uint8_t[size]);
  std::unique_ptr<std::uint8_t[]> b(new (std::nothrow) std::uint8_t[size]);
  if (a == nullptr || b == nullptr) return false;
  StoreRange range{store, a.get(), b.get(), compare};
  quicksort(range, first, count);
  return true;
}

void sort_date_keys(DateKey* keys, std::uint32_t count, std::size_t threads) {
  if (threads == 0) threads = std::min(usable_processors(), MOST_THREADS);
  std::unique_ptr<SharedSort::Part[]> pending;
  if (threads > 1 && count > 2 * PART_FOR_ONE_THREAD) {
    pending.reset(new (std::nothrow) SharedSort::Part[count / PART_FOR_ONE_THREAD + 1]);
  }
  if (pending == nullptr) {
    KeyRange range{keys};
    quicksort(range, 0, count);
    return;
  }
  SharedSort shared(keys, count, std::move(pending));
  // The helpers join in, each as an item of the pool, beside this thread;
  // one that finds every part sorted is done at once.
  const std::size_t helper_count = threads - 1;
  std::unique_ptr<WorkerPool> helpers;
  try {
    helpers = std::make_unique<WorkerPool>(
        WorkerPool::Shape{.items = helper_count, .window = helper_count},
        [&shared](std::uint64_t, std::size_t) { shared.work(); });
    helpers->start(helper_count);
  } catch (const std::bad_alloc&) {
    // Fewer threads, or only this one: the same order either way.
  }
  shared.work();
  if (helpers != nullptr) {
    for (std::size_t k = 0; k < helper_count; ++k) helpers->take(k);
  }
}

}  // namespace orven
