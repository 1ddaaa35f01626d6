/*
 * Checks fold_groups on a small hand-made Traffic: with fewer series kept than there are groups,
 * with room for all of them, and with no groups at all.
 */
#include "plot/chart_data.h"

#include <gtest/gtest.h>

namespace orven {
namespace {

// Four groups over two periods: B busiest, then A and C with equal bytes
// (A appeared first), then D.
Traffic four_groups() {
  Traffic t;
  t.periods = {{{1, 8, 1997}, {8, 8, 1997}}, {{8, 8, 1997}, {15, 8, 1997}}};
  t.group_names = {"A", "B", "C", "D"};
  for (const TrafficCell& cell : {TrafficCell{0, 1, 100}, {1, 2, 200}, {3, 1, 50}}) {
    t.cells.put(cell);
  }
  // Closes the period of the cells put so far, so the order of put and end_period decides which
  // period a cell falls in.
  t.cells.end_period();
  for (const TrafficCell& cell : {TrafficCell{1, 1, 100}, {2, 3, 100}}) t.cells.put(cell);
  t.cells.end_period();
  // These totals are not computed from the cells and must be kept in step with them: B has 2 + 1 =
  // 3 files and 200 + 100 = 300 bytes.
  t.group_files = {1, 3, 3, 1};
  t.group_bytes = {100, 300, 100, 50};
  return t;
}

std::vector<std::string> names(const ChartData& c) {
  std::vector<std::string> out;
  for (const Series& s : c.series) out.push_back(s.name);
  return out;
}

TEST(FoldGroups, KeepsTheBusiestAndFoldsTheRestIntoOther) {
  const ChartData c = fold_groups(four_groups(), 2);
  EXPECT_EQ(names(c), (std::vector<std::string>{"B", "A", "other"}));
  EXPECT_TRUE(c.series[2].other);
  // C and D are folded: 3 + 1 files and 100 + 50 bytes. A is kept because it wins the tie with C.
  EXPECT_EQ(c.series[2].files, 4u);
  EXPECT_EQ(c.series[2].bytes, 150u);
  // B, A, other in each period; zeros where a series had no traffic.
  EXPECT_EQ(c.bytes, (std::vector<std::uint64_t>{200, 100, 50, 100, 0, 100}));
  EXPECT_EQ(c.files, (std::vector<std::uint64_t>{2, 1, 1, 1, 0, 3}));
}

TEST(FoldGroups, NoOtherWhenEveryGroupIsKept) {
  // 4 is exactly the number of groups and 9 is more; both must give the same chart.
  for (const std::size_t keep : {std::size_t{4}, std::size_t{9}}) {
    const ChartData c = fold_groups(four_groups(), keep);
    EXPECT_EQ(names(c), (std::vector<std::string>{"B", "A", "C", "D"})) << keep;
    EXPECT_EQ(c.bytes_at(1, 2), 100u);
    EXPECT_EQ(c.files_at(0, 3), 1u);
  }
}

TEST(FoldGroups, PeriodsWithoutGroups) {
  Traffic t;
  t.periods = {{{1, 8, 1997}, {8, 8, 1997}}};
  t.cells.end_period();
  const ChartData c = fold_groups(t, 8);
  EXPECT_EQ(c.periods.size(), 1u);
  EXPECT_TRUE(c.series.empty());
  EXPECT_TRUE(c.bytes.empty());
}

}  // namespace
}  // namespace orven
