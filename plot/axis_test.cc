#include "plot/axis.h"

#include <gtest/gtest.h>

namespace orven {
namespace {

TEST(Axis, ValueScalesReachTheMaximumInRoundSteps) {
  const struct {
    std::uint64_t max;
    std::uint64_t step;
    std::uint64_t top;
  } cases[] = {
      {0, 1, 1},
      {1, 1, 1},
      {3, 1, 3},
      {7, 2, 8},
      {100, 50, 100},
      {105, 50, 150},
      {74327708, 20000000, 80000000},
      {20000000, 5000000, 20000000},
      {18446744073709551615u, 5000000000000000000u, 18446744073709551615u},
  };
  for (const auto& c : cases) {
    const ValueScale s = value_scale(c.max, 4);
    EXPECT_EQ(s.step, c.step) << c.max;
    EXPECT_EQ(s.top, c.top) << c.max;
    EXPECT_GE(s.top, c.max);
  }
}

TEST(Axis, DateLabelsDoNotOverlap) {
  EXPECT_EQ(label_every(82, 76), 1u);     // 10 periods
  EXPECT_EQ(label_every(1.64, 76), 47u);  // 500 periods
  EXPECT_EQ(label_every(76, 76), 1u);
  EXPECT_EQ(label_every(0, 76), 1u);
}

}  // namespace
}  // namespace orven
