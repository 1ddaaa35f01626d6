/*
 * Checks that two ways of sorting by received date give one and the same order, down to the order
 * of equal dates. A list of date numbers is turned into records in a store and into keys in
 * memory; both are sorted, and the original positions are read back as a permutation to compare.
 * The store path is the reference in random runs, and a single thread is the reference for
 * several. Further tests cover a store in a swap file, a partial range and the comparison itself.
 */
#include "maint/record_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "common/stat_rec.h"
#include "tests/support/fault_env.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace orven {
namespace {

using testing::FaultEnv;
using testing::record_bytes;
using testing::TempDir;

// The pointer is into the string's own buffer, so the string must outlive its use; a temporary
// lasts until the end of the full expression, long enough for the put in store_of.
const std::uint8_t* bytes_of(const std::string& record) {
  return reinterpret_cast<const std::uint8_t*>(record.data());
}

// Records whose received dates are the given date numbers; each carries
// its original position in the size field.
std::unique_ptr<record_store> store_of(Env& env, const std::vector<date_number>& dates,
                                       const std::string& swap_name = "unused",
                                       std::int64_t budget = 1 << 26) {
  StoreRequest request;
  request.columns = static_cast<std::uint32_t>(dates.size());
  request.element_size = static_cast<std::uint16_t>(STAT_REC_SIZE);
  request.memory_budget = budget;
  request.options = STORE_DELETE_SWAP;
  request.swap_name = swap_name;
  auto created = record_store::create(env, request);
  EXPECT_TRUE(created.store);
  for (std::uint32_t i = 0; i < dates.size(); ++i) {
    const date_fields d = from_date_number(dates[i]);
    const rec_date received{static_cast<std::uint16_t>(d.day), static_cast<std::uint16_t>(d.month),
                            static_cast<std::uint16_t>(d.year)};
    created.store->put(i, bytes_of(record_bytes({.received = received, .size = i})));
  }
  // The move is spelled out because a member of a local is not moved implicitly on return.
  return std::move(created.store);
}

// Entry i is the original position of the record now at i: dates {D + 1, D} give {1, 0} once
// sorted.
std::vector<std::uint32_t> order_in(record_store& store) {
  std::vector<std::uint32_t> order;
  for (std::uint32_t i = 0; i < store.columns(); ++i) {
    std::uint8_t bytes[STAT_REC_SIZE];
    store.get(i, bytes);
    order.push_back(load_u32(bytes + stat_rec_offset::size));
  }
  return order;
}

std::vector<std::uint32_t> sorted_through_store(Env& env, const std::vector<date_number>& dates) {
  auto store = store_of(env, dates);
  // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot stand in a function
  // that returns one.
  EXPECT_TRUE(sort_records(*store, 0, store->columns(), compare_received));
  return order_in(*store);
}

// The thread count is left at 0, but the callers here pass at most 6000 keys, far below the 131072
// above which helpers are used, so this is the one-thread path.
std::vector<std::uint32_t> sorted_through_keys(const std::vector<date_number>& dates) {
  std::vector<DateKey> keys;
  for (std::uint32_t i = 0; i < dates.size(); ++i) keys.push_back({dates[i], i});
  sort_date_keys(keys.data(), static_cast<std::uint32_t>(keys.size()));
  std::vector<std::uint32_t> order;
  for (const DateKey& k : keys) order.push_back(k.index);
  return order;
}

constexpr date_number D = 145228;

// The exact permutations are pinned, not just sortedness. Three equal dates come out as 1, 0, 2,
// so the sort is not stable, and a change to the quicksort's steps that still sorts correctly can
// fail here.
TEST(RecordSort, OrdersOfEqualDates) {
  struct Case {
    std::vector<date_number> dates;
    std::vector<std::uint32_t> order;
  };
  const Case cases[] = {
      {{D, D, D}, {1, 0, 2}},
      {{D, D}, {0, 1}},
      {{D + 1, D + 1, D, D + 1, D + 1}, {2, 1, 3, 4, 0}},
      {{D + 1, D, D, D}, {3, 1, 2, 0}},
      {{D, D, D, D}, {0, 1, 2, 3}},
      {{D, D, D, D, D, D, D, D, D, D, D}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {{D, D + 1, D + 2, D + 3, D + 4}, {0, 1, 2, 3, 4}},
      {{D + 1, D}, {1, 0}},
      {{D + 2, D, BAD_DATE}, {2, 1, 0}},  // invalid dates first
  };
  FaultEnv env;
  for (const Case& c : cases) {
    EXPECT_EQ(sorted_through_store(env, c.dates), c.order) << c.dates.size() << " records";
    EXPECT_EQ(sorted_through_keys(c.dates), c.order) << c.dates.size() << " records";
  }
}

TEST(RecordSort, RandomInputsSortAndBothPathsAgree) {
  FaultEnv env;
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    const std::size_t n = 1 + random() % 400;
    // Few distinct dates, so that ties are everywhere; some invalid.
    const date_number spread = static_cast<date_number>(1 + random() % 12);
    std::vector<date_number> dates;
    for (std::size_t k = 0; k < n; ++k) {
      // v runs from 0 to spread - 1, and 0 stands for an invalid date: a spread of 1 makes all
      // dates invalid, a spread of 12 mixes BAD_DATE with D + 1 to D + 11.
      const date_number v = static_cast<date_number>(random() % static_cast<unsigned>(spread));
      dates.push_back(v == 0 ? BAD_DATE : D + v);
    }
    const std::vector<std::uint32_t> order = sorted_through_store(env, dates);
    // Once both orders are equal, the checks below on the store's order hold for the keys as well.
    ASSERT_EQ(sorted_through_keys(dates), order) << "round " << round;
    // A permutation, in non-decreasing date order.
    std::vector<std::uint32_t> seen = order;
    std::sort(seen.begin(), seen.end());
    for (std::uint32_t k = 0; k < n; ++k) ASSERT_EQ(seen[k], k);
    for (std::size_t k = 1; k < n; ++k) ASSERT_LE(dates[order[k - 1]], dates[order[k]]);
  }
}

TEST(RecordSort, ThreadsSortLikeOne) {
  // Enough keys to be shared out, rising with a few dated back as real files
  // have them, and in random order; few dates, so that ties are everywhere.
  std::mt19937 random(5);
  // Must stay above 2 * 65536 = 131072, or sort_date_keys falls back to one thread and the
  // comparison proves nothing.
  constexpr std::uint32_t N = 1'500'000;
  for (const bool random_order : {false, true}) {
    std::vector<DateKey> keys;
    for (std::uint32_t k = 0; k < N; ++k) {
      // 3000 keys in a row share a date: k = 2999 gives D, k = 3000 gives D + 1, and the last key
      // D + 499.
      date_number date = D + static_cast<date_number>(std::uint64_t{k} * 500 / N);
      if (random_order) {
        date = D + static_cast<date_number>(random() % 500);
      } else if (random() % 500 == 0) {
        date -= static_cast<date_number>(1 + random() % 30);
      }
      keys.push_back({date, k});
    }
    std::vector<DateKey> one = keys;
    sort_date_keys(one.data(), N, 1);
    for (const std::size_t threads : {std::size_t{2}, std::size_t{5}}) {
      std::vector<DateKey> many = keys;
      sort_date_keys(many.data(), N, threads);
      std::uint32_t differ = 0;
      // Indexes are unique, so an equal index means the same key; counting gives one failure
      // message instead of one for each key.
      for (std::uint32_t k = 0; k < N; ++k) differ += many[k].index != one[k].index ? 1u : 0u;
      EXPECT_EQ(differ, 0u) << threads << " threads, random " << random_order;
    }
  }
}

TEST(RecordSort, SwapFileStoreSortsLikeMemory) {
  FaultEnv env;
  TempDir dir;
  std::mt19937 random(11);
  std::vector<date_number> dates;
  for (int k = 0; k < 6000; ++k) dates.push_back(D + static_cast<date_number>(random() % 40));
  auto swapped = store_of(env, dates, dir.file("swap"), 150000);
  // Makes sure the small budget really led to a swap file; otherwise the test would pass without
  // leaving memory.
  ASSERT_EQ(swapped->kind(), StoreKind::swap_file);
  ASSERT_TRUE(sort_records(*swapped, 0, swapped->columns(), compare_received));
  // sort_records returns false only for missing scratch memory, so a failed read or write of the
  // store has to be asked for here.
  EXPECT_EQ(swapped->last_error(), 0);
  EXPECT_EQ(order_in(*swapped), sorted_through_keys(dates));
}

// Records 0 and 4 are out of order on purpose: a sort that strayed outside positions 1 to 3 would
// move them. A count of 0 succeeds and changes nothing.
TEST(RecordSort, SortsOnlyTheRangeGiven) {
  FaultEnv env;
  auto store = store_of(env, {D + 5, D + 3, D + 2, D + 1, D});
  ASSERT_TRUE(sort_records(*store, 1, 3, compare_received));
  EXPECT_EQ(order_in(*store), (std::vector<std::uint32_t>{0, 3, 2, 1, 4}));
  ASSERT_TRUE(sort_records(*store, 2, 0, compare_received));
  EXPECT_EQ(order_in(*store), (std::vector<std::uint32_t>{0, 3, 2, 1, 4}));
}

TEST(RecordSort, CompareReceivedLooksAtTheDateOnly) {
  // Year 97 has to compare equal to 1997, and the differing size and area tag must not count.
  const std::string x = record_bytes({.received = {15, 8, 97}});
  std::string y = record_bytes({.received = {15, 8, 1997}, .size = 99, .areatag = "OTHER"});
  EXPECT_EQ(compare_received(bytes_of(x), bytes_of(y)), 0);
  y = record_bytes({.received = {16, 8, 1997}, .size = 99});
  EXPECT_EQ(compare_received(bytes_of(x), bytes_of(y)), -1);
  EXPECT_EQ(compare_received(bytes_of(y), bytes_of(x)), 1);
  y = record_bytes({.received = {31, 4, 1997}});  // invalid: before every valid date
  EXPECT_EQ(compare_received(bytes_of(y), bytes_of(x)), -1);
}

}  // namespace
}  // namespace orven
