#include "plot/traffic.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/records.h"

namespace orven {
namespace {

constexpr rec_date TODAY{17, 8, 1997};

struct Rec {
  rec_date received;
  const char* tag;
  std::uint32_t size = 100;
  node_addr uplink{2, 5020, 960, 0};
};

// The periods and their cells as text, one line per period:
//   "1/3/1997-8/3/1997: A 2 300, B 1 100"
// (end exclusive; groups by name, in id order).
std::string periods_of(const PlotSettings& settings, const std::vector<Rec>& recs) {
  TrafficAccumulator accumulator(settings, TODAY);
  for (const Rec& r : recs) {
    stat_rec rec = testing::make_record(
        {.uplink = r.uplink, .received = r.received, .size = r.size, .areatag = r.tag});
    accumulator.add(rec);
  }
  const Traffic t = accumulator.finish();
  std::ostringstream out;
  const auto date = [&](rec_date d) { out << d.day << '/' << d.month << '/' << d.year; };
  for (std::size_t p = 0; p < t.periods.size(); ++p) {
    date(t.periods[p].start);
    out << '-';
    date(t.periods[p].end);
    out << ':';
    for (std::size_t c = t.first_cell[p]; c < t.first_cell[p + 1]; ++c) {
      const TrafficCell& cell = t.cells[c];
      out << (c == t.first_cell[p] ? " " : ", ") << t.group_names[cell.group] << ' ' << cell.files
          << ' ' << cell.bytes;
    }
    out << '\n';
  }
  return out.str();
}

PlotSettings days(std::uint16_t n) {
  PlotSettings s;
  s.period_days = n;
  return s;
}

TEST(Traffic, PeriodsStartAtTheFirstRecordAndRollOverOneStepPerRecord) {
  // A record at the end opens the next period; one far past it still moves
  // the period on by one step only, and is counted there, as in the
  // analyser's /T report.
  EXPECT_EQ(periods_of(days(7), {{{1, 3, 1997}, "A"},
                                 {{7, 3, 1997}, "b", 50},
                                 {{8, 3, 1997}, "A"},
                                 {{30, 3, 1997}, "A"},
                                 {{31, 3, 1997}, "B", 7}}),
            "1/3/1997-8/3/1997: A 1 100, B 1 50\n"
            "8/3/1997-15/3/1997: A 1 100\n"
            "15/3/1997-22/3/1997: A 1 100\n"
            "22/3/1997-29/3/1997: B 1 7\n");
}

TEST(Traffic, RecordsAfterToday) {
  // Dated tomorrow: the period of no days at tomorrow, which the analyser
  // repeats for each such record, is kept once. Later dates roll nothing
  // and count in the open period.
  PlotSettings s = days(7);
  s.period_start = {11, 8, 1997};
  EXPECT_EQ(periods_of(s, {{{17, 8, 1997}, "A"},
                           {{18, 8, 1997}, "A"},
                           {{1, 1, 2000}, "B"},
                           {{18, 8, 1997}, "A"},
                           {{17, 8, 1997}, "C"}}),
            "11/8/1997-18/8/1997: A 1 100\n"
            "18/8/1997-18/8/1997: A 2 200, B 1 100\n");
}

TEST(Traffic, MasksSelectButEveryRecordMovesThePeriods) {
  PlotSettings s = days(7);
  add_mask(s.area_masks, "n*");
  add_mask(s.uplink_masks, "2:5020/*");
  EXPECT_EQ(periods_of(s, {{{1, 3, 1997}, "OTHER"},
                           {{3, 3, 1997}, "nodes"},
                           {{4, 3, 1997}, "NODES", 100, {1, 100, 7, 0}},
                           {{9, 3, 1997}, "OTHER"},
                           {{10, 3, 1997}, "Nodes"},
                           {{15, 3, 1997}, "OTHER"}}),
            "1/3/1997-8/3/1997: NODES 1 100\n"
            "8/3/1997-15/3/1997: NODES 1 100\n"
            "15/3/1997-22/3/1997:\n");
}

TEST(Traffic, UplinksAndEmptyInput) {
  PlotSettings s = days(30);
  s.group_by = GroupBy::uplink;
  EXPECT_EQ(periods_of(s, {{{1, 8, 1997}, "A", 1, {2, 5020, 52, 1}},
                           {{2, 8, 1997}, "B", 2, {2, 5020, 52, 0}},
                           {{3, 8, 1997}, "C", 4, {2, 5020, 52, 1}}}),
            "1/8/1997-18/8/1997: 2:5020/52.1 2 5, 2:5020/52 1 2\n");
  EXPECT_EQ(periods_of(s, {}), "");
}

TEST(Traffic, GroupTotalsOverTheWholeRange) {
  TrafficAccumulator accumulator(days(1), TODAY);
  for (int day = 1; day <= 4; ++day) {
    stat_rec rec = testing::make_record({.received = {static_cast<std::uint16_t>(day), 8, 1997},
                                         .size = 4000000000u,  // sums pass 32 bits
                                         .areatag = day % 2 ? "odd" : "EVEN"});
    accumulator.add(rec);
  }
  const Traffic t = accumulator.finish();
  EXPECT_EQ(t.group_names, (std::vector<std::string>{"ODD", "EVEN"}));
  EXPECT_EQ(t.group_files, (std::vector<std::uint64_t>{2, 2}));
  EXPECT_EQ(t.group_bytes, (std::vector<std::uint64_t>{8000000000u, 8000000000u}));
  EXPECT_EQ(t.periods.size(), 4u);
}

}  // namespace
}  // namespace orven
