// The records' texts as the tools that read the outputs take them: the
// chart parsed as XML (xmllint and Python's parser), the table read by
// Python's csv module, as a spreadsheet import would; tags in the node's
// DOS code page, with markup and formulas in them; a table of very many
// groups and periods. Each test is skipped where its tool is missing
// (Debian packages libxml2-utils and python3).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <deque>
#include <map>
#include <sstream>

#include "common/day_calendar.h"
#include "tests/plot/plot_run.h"

namespace orven::testing {
namespace {

// The lines that a Python script prints, run on the build machine with
// the file names as its arguments; the test fails when the script does.
std::vector<std::string> python_lines(const std::string& script,
                                      const std::vector<std::string>& files) {
  RunOptions options;
  options.args = {"-c", script};
  options.args.insert(options.args.end(), files.begin(), files.end());
  options.env["PYTHONIOENCODING"] = "utf-8";
  const RunResult r = run_program(find_in_path("python3"), options);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The table's rows as Python's csv module reads them (strict UTF-8), the
// header first: fields parted by \x1f.
std::vector<std::vector<std::string>> csv_rows(const std::string& path) {
  const char* script =
      "import csv, sys\n"
      "with open(sys.argv[1], encoding='utf-8', newline='') as f:\n"
      "    for row in csv.reader(f, strict=True):\n"
      "        print('\\x1f'.join(row))\n";
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : python_lines(script, {path})) {
    std::vector<std::string>& row = rows.emplace_back();
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '\x1f');) row.push_back(field);
  }
  return rows;
}

// The names in the chart's legend, in order, as an XML parser reads them.
std::vector<std::string> legend_names(const std::string& path) {
  const char* script =
      "import sys, xml.etree.ElementTree as ET\n"
      "svg = '{http://www.w3.org/2000/svg}'\n"
      "for g in ET.parse(sys.argv[1]).getroot().iter(svg + 'g'):\n"
      "    if g.get('class') == 'legend':\n"
      "        print(g.find(svg + 'text').text)\n";
  return python_lines(script, {path});
}

bool tools_missing(std::string& why) {
  for (const char* tool : {"xmllint", "python3"}) {
    if (find_in_path(tool).empty()) {
      why = std::string(tool) + " is not installed";
      return true;
    }
  }
  return false;
}

struct Tag {
  std::string bytes;   // in the record, code page 437
  std::string legend;  // as the chart shows it
  std::string cell;    // as a spreadsheet reads it from the table
};

// Tags in code page 437 and with markup and formulas in them, busiest
// first, then twenty areas of a few bytes each: more than /K keeps.
TEST(PlotText, HostileTagsInTheChartAndEveryGroupInTheTable) {
  std::string why;
  if (tools_missing(why)) GTEST_SKIP() << why;
  const std::vector<Tag> tags = {
      {"\x8eRGER", "\u00c4RGER", "\u00c4RGER"},
      {"A<B&C\"D>", "A<B&C\"D>", "A<B&C\"D>"},
      {"=SUM(1+1)", "=SUM(1+1)", "'=SUM(1+1)"},
      {"@x", "@X", "'@X"},
      {"-1", "-1", "'-1"},
      {"+1", "+1", "'+1"},
      {"caf\x82,\xC9", "CAF\u00e9,\u2554", "CAF\u00e9,\u2554"},
  };
  // The records by day: one dated before the period open would not count.
  std::multimap<std::uint16_t, RecordFields> records;
  std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> totals;  // by cell
  const auto add = [&](const std::string& tag, const std::string& cell, std::uint16_t day,
                       std::uint32_t size) {
    records.insert({day, {.received = {day, 8, 1997}, .size = size, .areatag = tag}});
    totals[cell].first += 1;
    totals[cell].second += size;
  };
  // Periods of /T7 counted back from today: 1-3, 4-10 and 11-17 August, the
  // last one running.
  for (std::size_t k = 0; k < tags.size(); ++k) {
    const auto rank = static_cast<std::uint32_t>(tags.size() - k);
    add(tags[k].bytes, tags[k].cell, static_cast<std::uint16_t>(1 + k * 2), 10000 * rank);
    if (k % 2 == 0) add(tags[k].bytes, tags[k].cell, 16, 1000 * rank);
  }
  std::deque<std::string> areas;  // the records' tags refer to them
  for (int k = 1; k <= 20; ++k) {
    const std::string& area = areas.emplace_back("AREA" + std::to_string(k));
    add(area, area, static_cast<std::uint16_t>(k % 17 + 1), static_cast<std::uint32_t>(100 + k));
  }
  StatFile file;
  for (const auto& [day, record] : records) file.add(record);
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), file.bytes());
  const RunResult r = run_plot(dir.path(), {"/T7", "/Ctable.csv"});
  ASSERT_EQ(r.status, 0) << r.err;

  RunOptions lint;
  lint.args = {"--noout", dir.file("orven.svg")};
  const RunResult wellformed = run_program(find_in_path("xmllint"), lint);
  EXPECT_EQ(wellformed.status, 0) << wellformed.err;
  std::vector<std::string> legend;
  for (const Tag& tag : tags) legend.push_back(tag.legend);
  legend.insert(legend.end(), {"AREA20", "other"});
  EXPECT_EQ(legend_names(dir.file("orven.svg")), legend);

  const std::vector<std::vector<std::string>> rows = csv_rows(dir.file("table.csv"));
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], (std::vector<std::string>{"period_start", "period_end", "group", "files",
                                               "bytes", "running"}));
  std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> read;
  for (std::size_t k = 1; k < rows.size(); ++k) {
    const std::vector<std::string>& row = rows[k];
    ASSERT_EQ(row.size(), 6u) << k;
    EXPECT_NE(row[3], "0") << "a row without traffic: " << row[2];
    read[row[2]].first += std::stoull(row[3]);
    read[row[2]].second += std::stoull(row[4]);
    EXPECT_EQ(row[5], row[0] == "1997-08-11" ? "1" : "0") << row[0] << " " << row[2];
  }
  EXPECT_EQ(read, totals);
  // Within a period the busiest group over the whole range comes first.
  EXPECT_EQ(rows[1][2], tags[0].cell);
  EXPECT_EQ(rows[2][2], tags[1].cell);
}

// One tag, three code pages: 0x8E and 0x9B are three different letters.
TEST(PlotText, TheCodePageSwitchSaysWhatTheBytesAre) {
  std::string why;
  if (tools_missing(why)) GTEST_SKIP() << why;
  TempDir dir;
  write_file(dir.file("ORVEN.STA"),
             record_bytes({.received = {1, 8, 1997}, .size = 5, .areatag = "\x8e\x9b"}));
  const struct {
    const char* option;
    const char* tag;
  } cases[] = {
      {"/E437", "\u00c4\u00a2"},
      {"", "\u00c4\u00a2"},
      {"/E850", "\u00c4\u00f8"},
      {"-e866", "\u041e\u042b"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"/Ctable.csv", "/TY"};  // one period
    if (*c.option != '\0') args.push_back(c.option);
    const RunResult r = run_plot(dir.path(), args);
    ASSERT_EQ(r.status, 0) << c.option << r.err;
    EXPECT_EQ(legend_names(dir.file("orven.svg")), std::vector<std::string>{c.tag}) << c.option;
    const std::vector<std::vector<std::string>> rows = csv_rows(dir.file("table.csv"));
    ASSERT_EQ(rows.size(), 2u) << c.option;
    EXPECT_EQ(rows[1][2], c.tag) << c.option;
  }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

// 100,000 areas over 400 days of /T1: a row for each area in the period
// of its traffic makes a table of megabytes; a row of zeros for every
// group in every period would be 40 million rows, gigabytes (the file size
// limit stops it), and a matrix of them in memory as much again (the
// largest resident set of the run says so).
TEST(PlotText, ManyGroupsOverManyPeriodsStaySmall) {
  if (under_runner()) GTEST_SKIP() << "ulimit and the resident set of a native program";
  constexpr std::uint32_t AREAS = 100000, DAYS = 400;
  StatFile file;
  const rec_date first = date_minus_days({17, 8, 1997}, DAYS - 1);
  for (std::uint32_t k = 0; k < AREAS; ++k) {
    const auto day = static_cast<std::uint16_t>(k * DAYS / AREAS);
    file.add({.received = date_plus_days(first, day),
              .size = 1000 + k,
              .areatag = "A" + std::to_string(k)});
  }
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), file.bytes());
  RunOptions limited;
  limited.prefix = {"/bin/bash", "-c", "ulimit -f 32768; exec \"$0\" \"$@\""};  // 32 MB
  const RunResult r = run_plot(dir.path(), {"/T1", "/Ctable.csv"}, limited);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "orvenplt: wrote orven.svg and table.csv: 400 periods of 1 day, 100000 groups\n");
  rusage usage{};
  ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &usage), 0);
  if (!SANITIZED) {
    EXPECT_LT(usage.ru_maxrss, 200 * 1024) << "kB";
  }
  RecordProperty("max_rss_kB", static_cast<int>(usage.ru_maxrss));

  std::istringstream table(read_file(dir.file("table.csv")));
  std::uint64_t rows = 0, bytes = 0;
  std::string line;
  std::getline(table, line);
  while (std::getline(table, line)) {
    ++rows;
    const std::size_t end = line.rfind(',');
    const std::size_t start = line.rfind(',', end - 1) + 1;
    bytes += std::stoull(line.substr(start, end - start));
  }
  EXPECT_EQ(rows, AREAS);
  EXPECT_EQ(bytes, std::uint64_t{AREAS} * 1000 + std::uint64_t{AREAS} * (AREAS - 1) / 2);
}

}  // namespace
}  // namespace orven::testing
