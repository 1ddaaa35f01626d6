#include "plot/traffic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <sstream>

#include "common/record_scan.h"
#include "tests/support/mem_env.h"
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
void feed(TrafficAccumulator& accumulator, const std::vector<Rec>& recs) {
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
}

Traffic traffic_of(const PlotSettings& settings, const std::vector<Rec>& recs) {
  TrafficAccumulator accumulator(settings, TODAY);
  feed(accumulator, recs);
  return accumulator.finish();
}

// The periods and their cells as text, one line per period:
//   "1/3/1997-7/3/1997: A 2 300, B 1 100", "11/8/1997-17/8/1997 running:"
// (the last day included; groups by name, in id order).
std::string periods_text(const Traffic& t) {
  EXPECT_EQ(t.cells.periods(), t.periods.size());
  std::ostringstream out;
  const auto date = [&](rec_date d) { out << d.day << '/' << d.month << '/' << d.year; };
  for (std::size_t p = 0; p < t.periods.size(); ++p) {
    date(t.periods[p].start);
    out << '-';
    date(day_before(t.periods[p].end));
    if (t.periods[p].running) out << " running";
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
std::string periods_of(const PlotSettings& settings, const std::vector<Rec>& recs) {
  return periods_text(traffic_of(settings, recs));
}

PlotSettings unit(PeriodUnit u, std::uint16_t days = 1, rec_date start = {}) {
  PlotSettings s;
  s.unit_choice = UnitChoice::given;
  s.period_unit = u;
  s.period_days = days;
  s.period_start = start;
  return s;
}
PlotSettings days(std::uint16_t n, rec_date start = {}) {
  return unit(PeriodUnit::days, n, start);
}

TEST(Traffic, EveryRecordCountsInThePeriodOfItsDate) {
  const struct {
    const char* what;
    PlotSettings settings;
    std::vector<Rec> recs;
    std::string periods;
  } cases[] = {
      {"a gap: empty periods between, a record after it where it belongs; periods of days "
       "end today, the first cut at the earliest record",
       days(7),
       {{{28, 7, 1997}, "A"}, {{29, 7, 1997}, "b", 50}, {{12, 8, 1997}, "A"}},
       "28/7/1997-3/8/1997: A 1 100, B 1 50\n"
       "4/8/1997-10/8/1997:\n"
       "11/8/1997-17/8/1997 running: A 1 100\n"},
      {"a stopped feed: the periods go on to today",
       days(7),
       {{{1, 7, 1997}, "A"}, {{4, 7, 1997}, "A"}},
       "1/7/1997-6/7/1997: A 2 200\n"
       "7/7/1997-13/7/1997:\n"
       "14/7/1997-20/7/1997:\n"
       "21/7/1997-27/7/1997:\n"
       "28/7/1997-3/8/1997:\n"
       "4/8/1997-10/8/1997:\n"
       "11/8/1997-17/8/1997 running:\n"},
      {"out of order, a period back and into one not opened before",
       days(7),
       {{{6, 8, 1997}, "A"},
        {{16, 8, 1997}, "B"},
        {{5, 8, 1997}, "B", 7},
        {{20, 7, 1997}, "A", 3},
        {{17, 8, 1997}, "A"}},
       "20/7/1997-20/7/1997: A 1 3\n"
       "21/7/1997-27/7/1997:\n"
       "28/7/1997-3/8/1997:\n"
       "4/8/1997-10/8/1997: A 1 100, B 1 7\n"
       "11/8/1997-17/8/1997 running: A 1 100, B 1 100\n"},
      {"/P before the earliest record starts there; /P after it cuts the first period",
       days(7, {17, 8, 1987}),
       {{{12, 8, 1997}, "A"}},
       "12/8/1997-17/8/1997 running: A 1 100\n"},
      {"/P after the earliest record",
       days(7, {7, 8, 1997}),
       {{{1, 8, 1997}, "A"}, {{7, 8, 1997}, "B"}, {{12, 8, 1997}, "A"}},
       "7/8/1997-10/8/1997: B 1 100\n"
       "11/8/1997-17/8/1997 running: A 1 100\n"},
      {"after today and impossible dates are left out",
       days(7),
       {{{11, 8, 1997}, "A"},
        {{18, 8, 1997}, "A"},
        {{1, 1, 2150}, "B"},
        {{31, 6, 1997}, "C"},
        {{17, 8, 1997}, "A"}},
       "11/8/1997-17/8/1997 running: A 2 200\n"},
      {"calendar months across a leap day, the running one cut at today",
       unit(PeriodUnit::month),
       {{{29, 2, 1996}, "A"}, {{1, 3, 1996}, "A"}, {{31, 7, 1997}, "A"}, {{1, 8, 1997}, "A"}},
       "29/2/1996-29/2/1996: A 1 100\n"
       "1/3/1996-31/3/1996: A 1 100\n"
       "1/4/1996-30/4/1996:\n"
       "1/5/1996-31/5/1996:\n"
       "1/6/1996-30/6/1996:\n"
       "1/7/1996-31/7/1996:\n"
       "1/8/1996-31/8/1996:\n"
       "1/9/1996-30/9/1996:\n"
       "1/10/1996-31/10/1996:\n"
       "1/11/1996-30/11/1996:\n"
       "1/12/1996-31/12/1996:\n"
       "1/1/1997-31/1/1997:\n"
       "1/2/1997-28/2/1997:\n"
       "1/3/1997-31/3/1997:\n"
       "1/4/1997-30/4/1997:\n"
       "1/5/1997-31/5/1997:\n"
       "1/6/1997-30/6/1997:\n"
       "1/7/1997-31/7/1997: A 1 100\n"
       "1/8/1997-17/8/1997 running: A 1 100\n"},
      {"weeks from Monday across a year end",
       unit(PeriodUnit::week, 7, {28, 7, 1997}),
       {{{31, 12, 1996}, "A"}, {{1, 8, 1997}, "A"}, {{3, 8, 1997}, "B"}, {{4, 8, 1997}, "A"}},
       "28/7/1997-3/8/1997: A 1 100, B 1 100\n"
       "4/8/1997-10/8/1997: A 1 100\n"
       "11/8/1997-17/8/1997 running:\n"},
      {"years",
       unit(PeriodUnit::year),
       {{{31, 12, 1995}, "A"}, {{1, 1, 1996}, "A"}, {{17, 8, 1997}, "A"}},
       "31/12/1995-31/12/1995: A 1 100\n"
       "1/1/1996-31/12/1996: A 1 100\n"
       "1/1/1997-17/8/1997 running: A 1 100\n"},
      {"masks select; every record up to today dates the start",
       days(7),
       {{{2, 8, 1997}, "OTHER"}, {{12, 8, 1997}, "nodes"}, {{13, 8, 1997}, "X"}},
       "2/8/1997-3/8/1997:\n"
       "4/8/1997-10/8/1997:\n"
       "11/8/1997-17/8/1997 running: NODES 1 100\n"},
      {"no record up to today: no periods", days(7), {{{18, 8, 1997}, "A"}}, ""},
  };
  for (const auto& c : cases) {
    PlotSettings s = c.settings;
    if (std::string_view(c.what).rfind("masks", 0) == 0) add_mask(s.area_masks, "n*");
    EXPECT_EQ(periods_of(s, c.recs), c.periods) << c.what;
  }
}

TEST(Traffic, WithoutTheUnitTheSpanChoosesIt) {
  // The finest unit with at most 200 periods from the earliest record (or
  // the start of /P) to today: days up to 200 days, weeks up to 200 weeks,
  // months up to 200 months, then years. An earlier record met late in the
  // file still changes the unit.
  const struct {
    std::vector<rec_date> dates;
    rec_date start;
    PeriodUnit unit;
    std::size_t periods;
  } cases[] = {
      {{{17, 8, 1997}}, {}, PeriodUnit::days, 1},
      {{{30, 1, 1997}}, {}, PeriodUnit::days, 200},
      {{{29, 1, 1997}}, {}, PeriodUnit::week, 29},
      {{{1, 8, 1997}, {18, 10, 1993}}, {}, PeriodUnit::week, 200},
      {{{1, 8, 1997}, {17, 10, 1993}}, {}, PeriodUnit::month, 47},
      {{{1, 8, 1997}, {18, 10, 1993}, {1, 1, 1981}}, {}, PeriodUnit::month, 200},
      {{{1, 8, 1997}, {31, 12, 1980}}, {}, PeriodUnit::year, 18},
      {{{1, 8, 1997}, {31, 12, 1980}}, {1, 6, 1997}, PeriodUnit::days, 78},
      {{{1, 8, 1997}, {1, 1, 1}}, {}, PeriodUnit::year, 1997},
  };
  for (const auto& c : cases) {
    PlotSettings s;
    s.period_start = c.start;
    std::vector<Rec> recs;
    for (const rec_date& d : c.dates) recs.push_back({d, "A"});
    const Traffic t = traffic_of(s, recs);
    EXPECT_EQ(t.unit, c.unit) << c.dates.back().year;
    EXPECT_EQ(t.periods.size(), c.periods) << c.dates.back().year;
    EXPECT_EQ(t.cells.periods(), t.periods.size());
    const auto counted = std::count_if(c.dates.begin(), c.dates.end(), [&](rec_date d) {
      return c.start.year == 0 || civil_day_of(d) >= civil_day_of(c.start);
    });
    EXPECT_EQ(t.group_files, (std::vector<std::uint64_t>{static_cast<std::uint64_t>(counted)}));
    EXPECT_EQ(t.periods.back().end, (rec_date{18, 8, 1997}));
  }
}

TEST(Traffic, DataProblemsAreCounted) {
  const Traffic t =
      traffic_of(days(7, {1, 8, 1997}), {{{10, 8, 1997}, "A"},
                                         {{9, 8, 1997}, "A"},   // out of order
                                         {{9, 8, 1997}, "A"},   // not again: as the one before
                                         {{18, 8, 1997}, "A"},  // after today
                                         {{10, 8, 1997}, "A"},
                                         {{0, 8, 1997}, "A"},  // impossible
                                         {{3, 8, 1997}, "A"},  // out of order
                                         {{1, 7, 1997}, "A"},  // before /P: in no period, not said
                                         {{30, 2, 1997}, "A"}});
  EXPECT_EQ(t.problems.records, 9u);
  EXPECT_EQ(t.problems.out_of_order, 2u);
  EXPECT_EQ(t.problems.after_today, 1u);
  EXPECT_EQ(t.problems.invalid_dates, 2u);
  EXPECT_EQ(t.group_files, (std::vector<std::uint64_t>{5}));
}

TEST(Traffic, UplinksAndGroupTotals) {
  PlotSettings s = days(30);
  s.group_by = GroupBy::uplink;
  EXPECT_EQ(periods_of(s, {{{1, 8, 1997}, "A", 1, {2, 5020, 52, 1}},
                           {{2, 8, 1997}, "B", 2, {2, 5020, 52, 0}},
                           {{3, 8, 1997}, "C", 4, {2, 5020, 52, 1}}}),
            "1/8/1997-17/8/1997 running: 2:5020/52.1 2 5, 2:5020/52 1 2\n");
  std::vector<Rec> recs;
  for (std::uint16_t day = 1; day <= 4; ++day) {
    recs.push_back({{day, 8, 1997}, day % 2 ? "odd" : "EVEN", 4000000000u});  // sums pass 32 bits
  }
  const Traffic t = traffic_of(days(1), recs);
  EXPECT_EQ(t.group_names, (std::vector<std::string>{"ODD", "EVEN"}));
  EXPECT_EQ(t.group_files, (std::vector<std::uint64_t>{2, 2}));
  EXPECT_EQ(t.group_bytes, (std::vector<std::uint64_t>{8000000000u, 8000000000u}));
  EXPECT_EQ(t.periods.size(), 17u);
}

// Pinned units, each from its own start, filled at once: each the periods
// and cells that an accumulator of that unit and start alone gives, and
// the totals and latest day of each group from that start (0 and none
// for a group without traffic since).
TEST(Traffic, PinnedUnitsAreEachAsTheirOwnAccumulator) {
  std::vector<Rec> recs;
  for (std::uint32_t k = 0; k < 400; ++k) {
    const civil_day day = civil_day_of(TODAY) - static_cast<civil_day>((k * 37) % 700);
    recs.push_back({date_of_civil_day(day), k % 5 == 0 ? "OLD" : (k % 2 ? "A" : "B"), 100 + k});
  }
  recs.push_back({{1, 1, 1990}, "ANCIENT", 7});
  const std::vector<PlotSettings> alone = {days(1, {1, 7, 1997}),
                                           unit(PeriodUnit::week, 7, {5, 8, 1996}),
                                           unit(PeriodUnit::month), unit(PeriodUnit::year)};
  std::vector<PinnedUnit> units;
  for (const PlotSettings& s : alone)
    units.push_back({s.period_unit, s.period_days, s.period_start});
  KeyDirectory keys(alone[0].area_masks, alone[0].uplink_masks);
  TrafficAccumulator pinned(alone[0], TODAY, keys, units);
  feed(pinned, recs);
  const std::vector<Traffic> all = pinned.finish_pinned();
  ASSERT_EQ(all.size(), alone.size());
  for (std::size_t u = 0; u < alone.size(); ++u) {
    const Traffic own = traffic_of(alone[u], recs);
    EXPECT_EQ(periods_text(all[u]), periods_text(own)) << u;
    for (std::size_t g = 0; g < all[u].group_names.size(); ++g) {
      const auto found =
          std::find(own.group_names.begin(), own.group_names.end(), all[u].group_names[g]);
      const bool has = found != own.group_names.end();
      const std::size_t o = static_cast<std::size_t>(found - own.group_names.begin());
      EXPECT_EQ(all[u].group_files[g], has ? own.group_files[o] : 0) << u << all[u].group_names[g];
      EXPECT_EQ(all[u].group_bytes[g], has ? own.group_bytes[o] : 0) << u << all[u].group_names[g];
      if (has) {
        EXPECT_EQ(all[u].group_last_day[g], own.group_last_day[o]) << u;
      }
    }
  }
  // ANCIENT has no traffic in the days from 1 July, and its latest day in
  // the months.
  const Traffic& recent = all[0];
  const auto at = std::find(recent.group_names.begin(), recent.group_names.end(), "ANCIENT");
  ASSERT_NE(at, recent.group_names.end());
  EXPECT_EQ(recent.group_files[static_cast<std::size_t>(at - recent.group_names.begin())], 0u);
  EXPECT_EQ(all[2].group_last_day[static_cast<std::size_t>(at - recent.group_names.begin())],
            civil_day_of({1, 1, 1990}));
}

TEST(Traffic, AMillionRecordsOfOnePeriodAndGroupAreOneCell) {
  // Alternating dates, so that every record hands its day over.
  PlotSettings s = days(7);
  TrafficAccumulator accumulator(s, TODAY);
  testing::StatFile file;
  file.add({.received = {11, 8, 1997}, .areatag = "A"});
  file.add({.received = {12, 8, 1997}, .areatag = "A"});
  std::vector<ScannedRecord> scanned(2);
  const auto* raw = reinterpret_cast<const std::uint8_t*>(file.bytes().data());
  RecordScanner(accumulator.keys(), accumulator.scan_groups()).scan(raw, 2, scanned.data());
  for (std::size_t k = 0; k < 1000000; ++k) {
    accumulator.add(scanned[k % 2], raw + (k % 2) * STAT_REC_SIZE);
  }
  const Traffic t = accumulator.finish();
  ASSERT_EQ(t.periods.size(), 1u);
  std::size_t cells = 0;
  t.cells.for_each(0, [&](const TrafficCell& cell) {
    ++cells;
    EXPECT_EQ(cell.files, 1000000u);
  });
  EXPECT_EQ(cells, 1u);
}

// The records of a few blocks through the scan, which hands each block
// over by the totals of its stretches of dates, against the same records
// one by one: the same periods, cells, groups in the same order, totals
// and problems. The records mostly come in date order, with stragglers
// (one the first record of a new area, one block with too many of them),
// days that end a stretch mid-block, a block that begins before the one
// before ends, impossible dates and dates after today; masked records (the
// masks leave out NEWS and N.X); new areas in stretches and in stragglers.
TEST(Traffic, BlocksByTheirStretchesCountAsRecordByRecord) {
  std::vector<Rec> recs;
  std::uint32_t seed = 7;
  const auto next = [&](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  static const char* const tags[] = {"A", "b", "NEWS", "N.X", "C", "D", "E", "F", "G", "H"};
  std::deque<std::string> names;  // the tags' texts, which recs point to
  civil_day day = civil_day_of({1, 1, 1997});
  const std::size_t n = 4 * BLOCK_RECORDS + 77;
  for (std::size_t k = 0; k < n; ++k) {
    if (next(90) == 0) ++day;
    const bool crowded = k / BLOCK_RECORDS == 2 && k % 9 == 0;  // > 64 stragglers
    const auto back = static_cast<civil_day>(crowded || next(150) == 0 ? 1 + next(40) : 0);
    rec_date date = date_of_civil_day(day - back);
    if (next(400) == 0) date = {31, 2, 1997};
    if (next(400) == 0) date = {1, 9, 1997};  // after today
    // New areas keep coming in both.
    const auto known = static_cast<std::uint32_t>(std::min<std::size_t>(k, 9));
    names.push_back(k % 500 == 499 ? "LATE." + std::to_string(k) : tags[next(1 + known)]);
    recs.push_back({date, names.back().c_str(), 1 + next(5000),
                    node_addr{2, static_cast<std::uint16_t>(5000 + next(4)), 1, 0}});
  }
  // In the second block, one date from its start; two stragglers, the
  // first of a new area and dated before the second, and after them an
  // area new in the stretch.
  const std::size_t second = BLOCK_RECORDS;
  const civil_day d = civil_day_of(recs[second].received);
  for (std::size_t k = second; k < second + 30; ++k) recs[k].received = recs[second].received;
  recs[second + 10].received = date_of_civil_day(d - 30);
  recs[second + 10].tag = "ONLY.STRAGGLER";
  recs[second + 15].received = date_of_civil_day(d - 5);
  recs[second + 20].tag = "LATE.IN.STRETCH";
  // The fourth begins with a stretch dated before the block before; the
  // last ends in a stretch of dates after today.
  const std::size_t fourth = 3 * BLOCK_RECORDS;
  const rec_date back = date_of_civil_day(civil_day_of(recs[fourth - 1].received) - 10);
  for (std::size_t k = fourth; k < fourth + 6; ++k) recs[k].received = back;
  for (std::size_t k = n - 20; k < n; ++k) recs[k].received = {1, 9, 1997};

  testing::StatFile file;
  for (const Rec& r : recs) {
    file.add({.uplink = r.uplink, .received = r.received, .size = r.size, .areatag = r.tag});
  }
  const auto scanned = [&](TrafficAccumulator& accumulator, ScanGroups groups) {
    testing::StringReadable f(file.bytes());
    ASSERT_EQ(groups.totals, ScanTotals::dates);
    ASSERT_TRUE(
        scan_records(f, recs.size(), accumulator.keys(), groups, 1, [&](const ScannedBlock& block) {
          accumulator.add(block);
          return true;
        }));
  };
  const auto same = [](const Traffic& a, const Traffic& b) {
    EXPECT_EQ(periods_text(a), periods_text(b));
    EXPECT_EQ(a.group_names, b.group_names);
    EXPECT_EQ(a.group_files, b.group_files);
    EXPECT_EQ(a.group_bytes, b.group_bytes);
    EXPECT_EQ(a.group_last_day, b.group_last_day);
    EXPECT_EQ(a.problems.records, b.problems.records);
    EXPECT_EQ(a.problems.out_of_order, b.problems.out_of_order);
    EXPECT_EQ(a.problems.after_today, b.problems.after_today);
    EXPECT_EQ(a.problems.invalid_dates, b.problems.invalid_dates);
  };

  for (PlotSettings settings : {days(1), days(7, {20, 2, 1997}), PlotSettings{}}) {
    add_masks(settings.area_masks, "?,LATE.*,O*");
    for (const GroupBy by : {GroupBy::area, GroupBy::uplink}) {
      settings.group_by = by;
      TrafficAccumulator by_stretches(settings, TODAY);
      scanned(by_stretches, by_stretches.scan_groups());
      same(by_stretches.finish(), traffic_of(settings, recs));
    }
  }
  // The page's units, all at once, on the directory of a scan of both.
  PlotSettings settings = days(1);
  add_masks(settings.area_masks, "?,LATE.*,O*");
  const std::vector<PinnedUnit> units = {{PeriodUnit::days, 1, {1, 7, 1997}},
                                         {PeriodUnit::week, 7, {5, 3, 1997}},
                                         {PeriodUnit::month, 1, {}},
                                         {PeriodUnit::year, 1, {}}};
  KeyDirectory stretch_keys(settings.area_masks, settings.uplink_masks);
  TrafficAccumulator by_stretches(settings, TODAY, stretch_keys, units);
  scanned(by_stretches, {.areas = true, .uplinks = true, .totals = ScanTotals::dates});
  KeyDirectory one_keys(settings.area_masks, settings.uplink_masks);
  TrafficAccumulator one_by_one(settings, TODAY, one_keys, units);
  feed(one_by_one, recs);
  const std::vector<Traffic> a = by_stretches.finish_pinned();
  const std::vector<Traffic> b = one_by_one.finish_pinned();
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t u = 0; u < a.size(); ++u) same(a[u], b[u]);
}

TEST(PackedCells, GiveBackEveryCellOfEachPeriod) {
  // Numbers at the edges of their byte counts, groups far apart (steps of
  // one to four bytes), a period without cells; then periods of numbers of
  // every width, enough for the room to grow several times.
  std::vector<std::vector<TrafficCell>> periods = {
      {{0, 1, 0}, {1, 127, 128}, {2, 16383, 16384}, {300, (1ull << 32) + 5, UINT64_MAX}},
      {},
      {{5, 1, 1ull << 35}, {70000, 2, 3}, {4000000000u, 1, 1}},
  };
  for (unsigned p = 0; p < 20; ++p) {
    std::vector<TrafficCell>& period = periods.emplace_back();
    for (unsigned width = 0; width <= 64; ++width) {
      const std::uint64_t n = width == 64 ? UINT64_MAX : (std::uint64_t{1} << width) - 1;
      period.push_back({2 * width + p, n, UINT64_MAX - n});
      period.push_back({2 * width + p + 1, n + 1, n / 3});
    }
  }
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
