#include "plot/period_cells.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>

namespace orven {
namespace {

using Cells = std::map<std::pair<std::uint32_t, group_id>, std::pair<std::uint64_t, std::uint64_t>>;

// The store's periods from first back to today's, as the same map.
Cells finished(PeriodCells& store, std::uint32_t first) {
  PackedCells out;
  store.finish(first, out);
  EXPECT_EQ(out.periods(), first + std::size_t{1});
  Cells got;
  for (std::size_t p = 0; p < out.periods(); ++p) {
    group_id last = 0;
    bool any = false;
    out.for_each(p, [&](const TrafficCell& cell) {
      EXPECT_TRUE(!any || cell.group > last) << "groups in order, each once";
      any = true;
      last = cell.group;
      got[{first - static_cast<std::uint32_t>(p), cell.group}] = {cell.files, cell.bytes};
    });
  }
  return got;
}

TEST(PeriodCells, DaysInAnyOrderEndInTheirPeriods) {
  // In order with a few stragglers; in reverse (everything into the side
  // store, merged many times); at random. Each against a plain map.
  enum class Order { mostly_ascending, descending, random };
  for (const Order order : {Order::mostly_ascending, Order::descending, Order::random}) {
    std::mt19937 random(7);
    PeriodCells store;
    Cells expected;
    constexpr std::uint32_t PERIODS = 300;
    constexpr group_id GROUPS = 60;
    for (std::uint32_t k = 0; k < 60000; ++k) {
      std::uint32_t back = PERIODS - 1 - k * PERIODS / 60000;
      if (order == Order::descending) back = k * PERIODS / 60000;
      if (order == Order::random || (order == Order::mostly_ascending && random() % 50 == 0)) {
        back = static_cast<std::uint32_t>(random() % PERIODS);
      }
      const auto group = static_cast<group_id>(random() % GROUPS);
      store.add(back, group, 1, k);
      auto& cell = expected[{back, group}];
      cell.first += 1;
      cell.second += k;
    }
    if (order != Order::mostly_ascending) {
      EXPECT_LE(store.side_cells(), PERIODS * GROUPS / 4 + 4096) << "merged as it grows";
    }
    EXPECT_EQ(finished(store, PERIODS - 1), expected) << static_cast<int>(order);
  }
}

TEST(PeriodCells, EmptyPeriodsAroundAndBeforeTheFirstCells) {
  // From a first period before any cells, and from one after the oldest
  // cells, which are left out.
  const Cells all = {{{5, 1}, {1, 20}}, {{2, 5}, {1, 10}}, {{0, 5}, {2, 30}}};
  for (const std::uint32_t first : {7u, 3u}) {
    PeriodCells store;
    store.add(2, 5, 1, 10);
    store.add(5, 1, 1, 20);  // out of order, into a period not opened before
    store.add(0, 5, 2, 30);
    Cells expected = all;
    if (first < 5) expected.erase({5, 1});
    EXPECT_EQ(finished(store, first), expected) << first;
  }
}

}  // namespace
}  // namespace orven
