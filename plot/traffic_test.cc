#include "plot/traffic.h"

#include <gtest/gtest.h>

#include <sstream>

#include "common/record_scan.h"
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

// The records scanned and taken as the driver does. The directory has
// numbered every area and uplink beforehand in the reverse order of their
// appearance (a thread may well meet a later key first): the groups must
// still come in the order of their first selected record.
Traffic traffic_of(const PlotSettings& settings, const std::vector<Rec>& recs) {
  TrafficAccumulator accumulator(settings, TODAY);
  const auto fields = [](const Rec& r) {
    return testing::RecordFields{
        .uplink = r.uplink, .received = r.received, .size = r.size, .areatag = r.tag};
  };
  testing::StatFile file, reversed;
  for (const Rec& r : recs) file.add(fields(r));
  for (auto r = recs.rbegin(); r != recs.rend(); ++r) reversed.add(fields(*r));
  const auto raw = [](const testing::StatFile& f) {
    return reinterpret_cast<const std::uint8_t*>(f.bytes().data());
  };
  std::vector<ScannedRecord> scanned(recs.size());
  RecordScanner(accumulator.keys(), {.areas = true, .uplinks = true})
      .scan(raw(reversed), recs.size(), scanned.data());
  RecordScanner(accumulator.keys(), accumulator.scan_groups())
      .scan(raw(file), recs.size(), scanned.data());
  for (std::size_t k = 0; k < recs.size(); ++k) {
    accumulator.add(scanned[k], raw(file) + k * STAT_REC_SIZE);
  }
  return accumulator.finish();
}

// The periods and their cells as text, one line per period:
//   "1/3/1997-8/3/1997: A 2 300, B 1 100"
// (end exclusive; groups by name, in id order).
std::string periods_of(const PlotSettings& settings, const std::vector<Rec>& recs) {
  const Traffic t = traffic_of(settings, recs);
  EXPECT_EQ(t.cells.periods(), t.periods.size());
  std::ostringstream out;
  const auto date = [&](rec_date d) { out << d.day << '/' << d.month << '/' << d.year; };
  for (std::size_t p = 0; p < t.periods.size(); ++p) {
    date(t.periods[p].start);
    out << '-';
    date(t.periods[p].end);
    out << ':';
    const char* separator = " ";
    t.cells.for_each(p, [&](const TrafficCell& cell) {
      out << separator << t.group_names[cell.group] << ' ' << cell.files << ' ' << cell.bytes;
      separator = ", ";
    });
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
  std::vector<Rec> recs;
  for (std::uint16_t day = 1; day <= 4; ++day) {
    recs.push_back({{day, 8, 1997}, day % 2 ? "odd" : "EVEN", 4000000000u});  // sums pass 32 bits
  }
  const Traffic t = traffic_of(days(1), recs);
  EXPECT_EQ(t.group_names, (std::vector<std::string>{"ODD", "EVEN"}));
  EXPECT_EQ(t.group_files, (std::vector<std::uint64_t>{2, 2}));
  EXPECT_EQ(t.group_bytes, (std::vector<std::uint64_t>{8000000000u, 8000000000u}));
  EXPECT_EQ(t.periods.size(), 4u);
}

TEST(PackedCells, GiveBackEveryCellOfEachPeriod) {
  // Numbers at the edges of their byte counts, groups far apart, a period
  // without cells.
  const std::vector<std::vector<TrafficCell>> periods = {
      {{0, 1, 0}, {1, 127, 128}, {2, 16383, 16384}, {300, (1ull << 32) + 5, UINT64_MAX}},
      {},
      {{5, 1, 1ull << 35}, {4000000000u, 1, 1}},
  };
  PackedCells cells;
  for (const std::vector<TrafficCell>& period : periods) {
    for (const TrafficCell& cell : period) cells.put(cell);
    cells.end_period();
  }
  ASSERT_EQ(cells.periods(), periods.size());
  for (std::size_t p = 0; p < periods.size(); ++p) {
    std::vector<TrafficCell> got;
    cells.for_each(p, [&](const TrafficCell& cell) { got.push_back(cell); });
    ASSERT_EQ(got.size(), periods[p].size()) << p;
    for (std::size_t c = 0; c < got.size(); ++c) {
      EXPECT_EQ(got[c].group, periods[p][c].group) << p << ' ' << c;
      EXPECT_EQ(got[c].files, periods[p][c].files) << p << ' ' << c;
      EXPECT_EQ(got[c].bytes, periods[p][c].bytes) << p << ' ' << c;
    }
  }
}

}  // namespace
}  // namespace orven
