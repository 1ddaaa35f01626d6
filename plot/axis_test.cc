/*
 * Checks the arithmetic behind the chart's axes with tables of cases: round steps for values,
 * their labels, the thinning of date labels and the choice of calendar ticks. The label cases run
 * value_scale, axis_unit and write_scaled as one chain, so a wrong scale also shows up as wrong
 * labels. The tick cases likewise feed first_tick's result to next_tick.
 */
#include "plot/axis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orven {
namespace {

// A maximum of 7 gets step 2 and top 8; 105 passes 100 and so needs 150. For the largest 64-bit
// value a fourth step would overflow, so the top is the maximum itself and not a multiple of the
// step.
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

TEST(Axis, LabelsInUnitsOfAThousandWithExactDecimals) {
  const struct {
    std::uint64_t max;
    std::uint64_t from;
    unsigned power;
    std::vector<std::string> labels;  // 0 to the top, step by step
  } cases[] = {
      {400, 1000, 0, {"0", "100", "200", "300", "400"}},
      {8000, 10000, 0, {"0", "2,000", "4,000", "6,000", "8,000"}},
      {9000, 10000, 1, {"0", "5", "10"}},
      {1000, 1000, 1, {"0", "0.5", "1"}},
      {15000000, 1000, 2, {"0", "5", "10", "15"}},
      {1200000, 1000, 2, {"0", "0.5", "1", "1.5"}},
      {30000, 10000, 1, {"0", "10", "20", "30"}},
      {150000000000u, 1000, 3, {"0", "50", "100", "150"}},
      {1200000000000u, 1000, 4, {"0", "0.5", "1", "1.5"}},
      {2200000, 1000, 2, {"0", "1", "2", "3"}},
      {120000, 1000, 1, {"0", "50", "100", "150"}},
      {1100, 1000, 1, {"0", "0.5", "1", "1.5"}},
      {18446744073709551615u, 1000, 6, {"0", "5", "10", "15"}},
  };
  for (const auto& c : cases) {
    const ValueScale scale = value_scale(c.max, 4);
    // The unit has to follow the scale's top: 9000 is below 10000, but its top is 10000, so the
    // labels are 0, 5, 10 in thousands.
    const AxisUnit unit = axis_unit(scale, c.from);
    EXPECT_EQ(unit.power, c.power) << c.max;
    std::vector<std::string> labels;
    for (std::uint64_t v = 0; v <= scale.top; v += scale.step) {
      char text[40];
      labels.emplace_back(text, write_scaled(text, v, unit));
      // Ends the loop before v += step can wrap: for the largest 64-bit value the last v is
      // 15000000000000000000, and one more step would wrap to a small number below the top.
      if (scale.top - v < scale.step) break;
    }
    EXPECT_EQ(labels, c.labels) << c.max;
  }
}

// 82 and 1.64 are 820 divided among 10 and 500 periods. 76 / 1.64 is 46.3, rounded up to 47; a
// first argument of 0 must still give 1.
TEST(Axis, DateLabelsDoNotOverlap) {
  EXPECT_EQ(label_every(82, 76), 1u);     // 10 periods
  EXPECT_EQ(label_every(1.64, 76), 47u);  // 500 periods
  EXPECT_EQ(label_every(76, 76), 1u);
  EXPECT_EQ(label_every(0, 76), 1u);
}

TEST(Axis, TimeTicksOnCalendarBoundariesThatSuitTheSpan) {
  const struct {
    double span_days;
    TickUnit unit;
    std::uint16_t years;
    rec_date from;
    std::vector<rec_date> ticks;  // the first three on or after from
  } cases[] = {
      {60, TickUnit::week, 1, {1, 8, 1997}, {{4, 8, 1997}, {11, 8, 1997}, {18, 8, 1997}}},
      {60, TickUnit::week, 1, {4, 8, 1997}, {{4, 8, 1997}, {11, 8, 1997}, {18, 8, 1997}}},
      {365, TickUnit::month, 1, {2, 11, 1997}, {{1, 12, 1997}, {1, 1, 1998}, {1, 2, 1998}}},
      {700, TickUnit::quarter, 1, {1, 8, 1997}, {{1, 10, 1997}, {1, 1, 1998}, {1, 4, 1998}}},
      {4383, TickUnit::year, 1, {17, 8, 1985}, {{1, 1, 1986}, {1, 1, 1987}, {1, 1, 1988}}},
      {20000, TickUnit::year, 5, {1, 1, 1985}, {{1, 1, 1985}, {1, 1, 1990}, {1, 1, 1995}}},
  };
  for (const auto& c : cases) {
    const TimeTicks ticks = time_ticks(c.span_days, 820, 76, 60);
    EXPECT_EQ(ticks.unit, c.unit) << c.span_days;
    EXPECT_EQ(ticks.years, c.years) << c.span_days;
    // A start already on a boundary is its own first tick: 4 August 1997, a Monday, stays, while 1
    // August moves on to the 4th.
    std::vector<rec_date> got{first_tick(c.from, ticks)};
    while (got.size() < 3) got.push_back(next_tick(got.back(), ticks));
    EXPECT_EQ(got, c.ticks) << c.span_days;
  }
}

}  // namespace
}  // namespace orven
