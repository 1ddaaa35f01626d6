// The table against the analyser: from the start of each period of
// orvenplt's CSV to today, its periods hold the files and bytes (and, by
// area or by uplink, the number of groups) that the analyser counts from
// that day on (/P, in one period), with the same masks. The analyser's own
// periods move one step per record, the chart's follow the calendar: this
// compares what both select by date.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <set>
#include <sstream>

#include "tests/plot/plot_run.h"

namespace orven::testing {
namespace {

// About 400 records from March to August 1997 ("today" 17 August), in
// runs of days with gaps of up to three weeks (so that records jump
// several periods), some out of date order; six areas in mixed case, four
// uplinks, one a point. None after today, which the analyser counts and
// the chart leaves out.
std::string crosscheck_fixture() {
  const char* tags[] = {"NODELIST", "nodediff", "Files.Win", "R50.SOFT", "news", "NodeDiff"};
  const node_addr uplinks[] = {{2, 5020, 960, 0}, {2, 5020, 52, 1}, {1, 100, 7, 0}, {2, 463, 1, 0}};
  StatFile f;
  std::uint32_t seed = 12345;
  const auto next = [&](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  std::uint16_t day = 60;  // of 1997: 1 March
  while (day < 229) {      // 17 August is day 229
    const std::uint32_t files = 1 + next(5);
    for (std::uint32_t k = 0; k < files; ++k) {
      std::uint16_t d = day;
      if (next(20) == 0 && d > 70) d = static_cast<std::uint16_t>(d - next(10));  // out of order
      // Day of the year to a date (1997 is no leap year).
      static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
      std::uint16_t month = 1, rest = d;
      while (rest > lengths[month - 1])
        rest = static_cast<std::uint16_t>(rest - lengths[month++ - 1]);
      f.add({.uplink = uplinks[next(4)],
             .received = {rest, month, 1997},
             .size = 1000 + next(5000000),
             .areatag = tags[next(6)]});
    }
    day = static_cast<std::uint16_t>(day + (next(8) == 0 ? 8 + next(14) : 1 + next(2)));
  }
  f.add({.received = {17, 8, 1997}, .size = 8, .areatag = "NEWS"});
  return f.bytes();
}

struct PeriodTotals {
  std::string start;  // yyyy-mm-dd
  std::set<std::string> groups;
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
};

std::uint64_t number(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ','), text.end());
  return std::stoull(text);
}

// The pieces of line between the separators.
std::vector<std::string> split(const std::string& line, char separator) {
  std::vector<std::string> pieces;
  std::istringstream in(line);
  for (std::string piece; std::getline(in, piece, separator);) pieces.push_back(piece);
  return pieces;
}

// "N groups, F files, B bytes" of a brief report of one period: "3 file
// areas, 4 files, 852,100 bytes." or "3 uplinks, ...".
std::string analyser_totals(const std::string& report) {
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> words = split(line, ' ');
    if (words.size() < 6 || words.back() != "bytes.") continue;
    return std::to_string(number(words[0])) + " groups, " +
           std::to_string(number(words[words.size() - 4])) + " files, " +
           std::to_string(number(words[words.size() - 2])) + " bytes";
  }
  return "no totals in: " + report;
}

// The periods of the CSV, in order.
std::vector<PeriodTotals> csv_periods(const std::string& csv) {
  std::vector<PeriodTotals> out;
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "period_start,period_end,group,files,bytes,running\r");
  while (std::getline(in, line)) {
    // No group of this fixture needs quotes: six plain fields.
    EXPECT_EQ(line.back(), '\r') << line;
    line.pop_back();
    const std::vector<std::string> fields = split(line, ',');
    if (fields.size() != 6) {
      ADD_FAILURE() << line;
      continue;
    }
    if (out.empty() || out.back().start != fields[0]) out.push_back({fields[0], {}});
    const std::uint64_t files = std::stoull(fields[3]);
    if (files != 0) out.back().groups.insert(fields[2]);
    out.back().files += files;
    out.back().bytes += std::stoull(fields[4]);
  }
  return out;
}

// Days from an ISO date to today, 17 August 1997.
int days_before_today(const std::string& iso) {
  using namespace std::chrono;
  const sys_days day{year_month_day{
      year{std::stoi(iso.substr(0, 4))}, month{static_cast<unsigned>(std::stoi(iso.substr(5, 2)))},
      std::chrono::day{static_cast<unsigned>(std::stoi(iso.substr(8, 2)))}}};
  return static_cast<int>((sys_days{year{1997} / August / 17} - day).count());
}

TEST(CrossCheck, FromEachPeriodOnTheTableHoldsWhatTheAnalyserCounts) {
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), crosscheck_fixture());
  const struct {
    std::vector<std::string> plot;      // orvenplt's switches
    std::vector<std::string> analyser;  // the analyser's for the same selection
  } cases[] = {
      {{"/T7"}, {"/A"}},
      {{"/TM", "/L"}, {"/L"}},
      {{"/TW", "/Mnode*,files.*"}, {"/A", "/Mnode*,files.*"}},
      {{"/T10", "/P40"}, {"/A"}},
      {{"/T5", "/L", "/N2:5020/*", "/P100"}, {"/L", "/N2:5020/*"}},
  };
  for (const auto& c : cases) {
    std::string name;
    for (const std::string& a : c.plot) name += a + " ";
    std::vector<std::string> plot_args = c.plot;
    plot_args.insert(plot_args.end(), {"/K9", "/Ctable.csv"});
    const RunResult plot = run_plot(dir.path(), plot_args);
    ASSERT_EQ(plot.status, 0) << name << plot.err;
    const std::vector<PeriodTotals> periods = csv_periods(read_file(dir.file("table.csv")));
    ASSERT_GE(periods.size(), 3u) << name;
    PeriodTotals from_here;
    for (std::size_t k = periods.size(); k-- > 0;) {
      from_here.groups.insert(periods[k].groups.begin(), periods[k].groups.end());
      from_here.files += periods[k].files;
      from_here.bytes += periods[k].bytes;
      if (from_here.files == 0) continue;  // the analyser reports no period
      std::vector<std::string> analyser_args = c.analyser;
      analyser_args.insert(
          analyser_args.end(),
          {"/T32767", "/P" + std::to_string(days_before_today(periods[k].start)), "/B"});
      const RunResult analyser = run_reference_analyser(dir.path(), analyser_args);
      ASSERT_EQ(analyser.status, 0) << name << analyser.err;
      EXPECT_EQ(std::to_string(from_here.groups.size()) + " groups, " +
                    std::to_string(from_here.files) + " files, " + std::to_string(from_here.bytes) +
                    " bytes",
                analyser_totals(analyser.out))
          << name << "from " << periods[k].start;
    }
  }
}

}  // namespace
}  // namespace orven::testing
