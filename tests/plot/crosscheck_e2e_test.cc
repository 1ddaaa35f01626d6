// The table against the analyser: on the same file and switches, every
// period of orvenplt's CSV holds the files and bytes (and, by area or by
// uplink, the number of groups) of the analyser's /T report of that period.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

#include "tests/plot/plot_run.h"

namespace orven::testing {
namespace {

// About 400 records from March to August 1997 ("today" 17 August), in
// runs of days with gaps of up to three weeks (so that records jump
// several periods), some out of date order, some dated the day after
// today and later; six areas in mixed case, four uplinks, one a point.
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
  f.add({.received = {18, 8, 1997}, .size = 7, .areatag = "NEWS"});
  f.add({.received = {17, 8, 1997}, .size = 8, .areatag = "NEWS"});
  f.add({.received = {18, 8, 1997}, .size = 9, .areatag = "nodelist"});
  f.add({.received = {1, 1, 1998}, .size = 10, .areatag = "NEWS"});
  f.add({.received = {18, 8, 1997}, .size = 11, .areatag = "NEWS"});
  return f.bytes();
}

struct PeriodTotals {
  std::string range;  // "1/8/1997 - 7/8/1997", as the analyser prints it
  std::uint64_t groups = 0;
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
  bool merged = false;  // several of the analyser's periods of no days in one
};

std::string text_of(const PeriodTotals& p) {
  return p.range + ": " + (p.merged ? "" : std::to_string(p.groups) + " groups, ") +
         std::to_string(p.files) + " files, " + std::to_string(p.bytes) + " bytes";
}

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

// The periods of a brief /T report, in order. The analyser gives each record
// dated the day after today a period of no days of its own; orvenplt keeps
// those alike periods as one, so the analyser's are summed here.
std::vector<PeriodTotals> analyser_periods(const std::string& report) {
  const std::string period = "Time period: ";
  std::vector<PeriodTotals> out;
  std::istringstream in(report);
  std::string range;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(period, 0) == 0) range = line.substr(period.size());
    // "3 file areas, 4 files, 852,100 bytes." or "3 uplinks, ..."
    const std::vector<std::string> words = split(line, ' ');
    if (words.size() < 6 || words.back() != "bytes.") continue;
    if (!out.empty() && out.back().range == range) {
      out.back().merged = true;
    } else {
      out.push_back({range});
    }
    out.back().groups += number(words[0]);
    out.back().files += number(words[words.size() - 4]);
    out.back().bytes += number(words[words.size() - 2]);
  }
  return out;
}

// "1997-08-01" as the analyser prints dates: "1/8/1997".
std::string analyser_date(const std::string& iso) {
  return std::to_string(std::stoi(iso.substr(8, 2))) + "/" +
         std::to_string(std::stoi(iso.substr(5, 2))) + "/" + iso.substr(0, 4);
}

// The periods of the CSV with traffic (the analyser prints no others).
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
    const std::string range = analyser_date(fields[0]) + " - " + analyser_date(fields[1]);
    if (out.empty() || out.back().range != range) out.push_back({range});
    const std::uint64_t files = std::stoull(fields[3]);
    out.back().groups += files != 0 ? 1 : 0;
    out.back().files += files;
    out.back().bytes += std::stoull(fields[4]);
  }
  std::erase_if(out, [](const PeriodTotals& p) { return p.files == 0; });
  return out;
}

TEST(CrossCheck, TableTotalsEqualTheAnalysersPeriodTotals) {
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), crosscheck_fixture());
  const struct {
    std::vector<std::string> plot;      // orvenplt's switches
    std::vector<std::string> analyser;  // the analyser's for the same
  } cases[] = {
      {{}, {"/A", "/T30"}},
      {{"/T7"}, {"/A", "/T7"}},
      {{"/T7", "/L"}, {"/L", "/T7"}},
      {{"/T1"}, {"/A", "/T1"}},
      {{"/T0"}, {"/A", "/T0"}},
      {{"/T3", "/Mnode*,files.*"}, {"/A", "/T3", "/Mnode*,files.*"}},
      {{"/T10", "/P40"}, {"/A", "/T10", "/P40"}},
      {{"/T5", "/L", "/N2:5020/*", "/P100"}, {"/L", "/T5", "/N2:5020/*", "/P100"}},
  };
  for (const auto& c : cases) {
    std::string name;
    for (const std::string& a : c.plot) name += a + " ";
    std::vector<std::string> plot_args = c.plot;
    plot_args.insert(plot_args.end(), {"/K9", "/Ctable.csv"});
    const RunResult plot = run_plot(dir.path(), plot_args);
    ASSERT_EQ(plot.status, 0) << name << plot.err;
    std::vector<std::string> analyser_args = c.analyser;
    analyser_args.push_back("/B");
    const RunResult analyser = run_reference_analyser(dir.path(), analyser_args);
    ASSERT_EQ(analyser.status, 0) << name << analyser.err;

    const std::vector<PeriodTotals> expected = analyser_periods(analyser.out);
    const std::vector<PeriodTotals> got = csv_periods(read_file(dir.file("table.csv")));
    EXPECT_GE(expected.size(), 1u) << name;
    ASSERT_EQ(got.size(), expected.size()) << name;
    for (std::size_t k = 0; k < got.size(); ++k) {
      PeriodTotals g = got[k];
      g.merged = expected[k].merged;
      EXPECT_EQ(text_of(g), text_of(expected[k])) << name << " period " << k;
    }
  }
}

}  // namespace
}  // namespace orven::testing
