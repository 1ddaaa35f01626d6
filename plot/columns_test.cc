#include "plot/columns.h"

#include <gtest/gtest.h>

namespace orven {
namespace {

TEST(Columns, NeverMorePixelsThanTheChartHasAndEveryPeriodOnce) {
  for (const std::size_t periods : {0u, 1u, 7u, 820u, 821u, 1000u, 1639u, 5000u, 20000u, 65536u}) {
    const std::vector<ColumnSpan> spans = plan_columns(periods, 820);
    EXPECT_EQ(spans.size(), std::min<std::size_t>(periods, 820)) << periods;
    std::size_t next = 0, least = periods, most = 0;
    for (const ColumnSpan& span : spans) {
      EXPECT_EQ(span.first, next) << periods;
      next += span.count;
      least = std::min(least, span.count);
      most = std::max(most, span.count);
    }
    EXPECT_EQ(next, periods);
    if (!spans.empty()) {
      EXPECT_LE(most - least, 1u) << periods;
      EXPECT_GE(least, 1u) << periods;
    }
  }
}

TEST(Columns, TheAverageAndTheBusiestOfTheirPeriods) {
  // Two series over five periods on two pixels: columns of 2 and 3 periods.
  const std::vector<std::uint64_t> values = {
      10, 0,   // period 0
      30, 5,   // 1
      0,  0,   // 2
      6,  90,  // 3
      3,  0,   // 4
  };
  const Columns c = consolidate(values, 2, plan_columns(5, 2));
  ASSERT_EQ(c.spans, (std::vector<ColumnSpan>{{0, 2}, {2, 3}}));
  EXPECT_DOUBLE_EQ(c.average_at(0, 0), 20);
  EXPECT_DOUBLE_EQ(c.average_at(0, 1), 2.5);
  EXPECT_DOUBLE_EQ(c.average_at(1, 0), 3);
  EXPECT_DOUBLE_EQ(c.average_at(1, 1), 30);
  EXPECT_EQ(c.busiest, (std::vector<std::uint64_t>{35, 96}));
  EXPECT_EQ(c.top, 96u);
  // Fewer periods than pixels: each column its period, the busiest its total.
  const Columns one = consolidate(values, 2, plan_columns(5, 820));
  EXPECT_EQ(one.spans.size(), 5u);
  EXPECT_DOUBLE_EQ(one.average_at(3, 1), 90);
  EXPECT_EQ(one.busiest, (std::vector<std::uint64_t>{10, 35, 0, 96, 3}));
  // Totals past 2^64 - 1 stay at the top instead of wrapping to small.
  const Columns huge = consolidate({UINT64_MAX, UINT64_MAX}, 2, plan_columns(1, 820));
  EXPECT_EQ(huge.top, UINT64_MAX);
  EXPECT_DOUBLE_EQ(huge.average_at(0, 1), static_cast<double>(UINT64_MAX));
}

}  // namespace
}  // namespace orven
