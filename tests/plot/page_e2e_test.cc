// The web page of /H as its readers take it: html5lib's strict parser,
// the tables against the records (check_page.py reads ORVEN.STA itself),
// tags of markup shown as text, and headless Chromium, which must draw it
// at a desktop's and a phone's width, ask for nothing beyond the page and
// log nothing (check_render.py, through the browser's DevTools pipe). Each
// check is skipped where its tool is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "tests/plot/fixture.h"
#include "tests/plot/plot_run.h"

namespace orven::testing {
namespace {

constexpr const char* PYTHON = "/usr/bin/python3";

const char* const HOSTILE_TAGS[] = {"<script>alert(1)</script>", "\"><img src=x onerror=alert(1)>",
                                    "a&amp;b</th><th>", "<!--", "]]></svg><svg onload=alert(1)>"};

// The tags of markup in several areas and periods, some quiet for months.
std::string hostile_file() {
  StatFile f;
  std::uint32_t k = 0;
  for (const char* tag : HOSTILE_TAGS) {
    for (const rec_date date : {rec_date{3, 2, 1997}, rec_date{12, 8, 1997}}) {
      if (k % 2 == 0 || date.month == 2) {
        f.add({.uplink = {2, 5020, static_cast<std::uint16_t>(k), 0},
               .received = date,
               .size = 1000 + 977 * k,
               .areatag = tag});
      }
    }
    ++k;
  }
  return f.bytes();
}

RunResult python(const std::vector<std::string>& args) {
  RunOptions options;
  options.args = args;
  return run_program(PYTHON, options);
}

bool has_html5lib() {
  return python({"-c", "import html5lib"}).status == 0;
}

std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return text;
}

void expect_page_holds_the_records(const std::string& page, const std::string& stat_file,
                                   const std::vector<std::string>& tags = {}) {
  std::vector<std::string> args = {std::string(ORVEN_PLOT_TEST_DIR) + "/check_page.py", page,
                                   stat_file, "1997-08-17"};
  if (!tags.empty()) args.push_back("--tags");
  args.insert(args.end(), tags.begin(), tags.end());
  const RunResult check = python(args);
  EXPECT_EQ(check.status, 0) << page << "\n" << check.out << check.err;
}

// The sample by area and by uplink, and the tags of markup: strict HTML5
// that loads and runs nothing, its tables the records' own.
TEST(Page, ParsesStrictlyAndItsTablesHoldTheRecords) {
  if (!has_html5lib()) GTEST_SKIP() << "html5lib (Debian python3-html5lib) is not installed";
  TempDir dir;
  RunOptions sample;
  sample.env["ORVEN"] = examples_dir();
  for (const char* grouping : {"/A", "/L"}) {
    const RunResult r = run_plot(dir.path(), {grouping, "/Hsample.html"}, sample);
    ASSERT_EQ(r.status, 0) << r.err;
    expect_page_holds_the_records(dir.file("sample.html"), examples_dir() + "/ORVEN.STA");
  }
  TempDir hostile;
  write_file(hostile.file("ORVEN.STA"), hostile_file());
  const RunResult r = run_plot(hostile.path(), {"/H", "/M*,\"><img src=x>"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> tags;
  for (const char* tag : HOSTILE_TAGS) tags.push_back(upper(tag));
  expect_page_holds_the_records(hostile.file("orven.html"), hostile.file("ORVEN.STA"), tags);
}

// plot/sample.html is the page of the sample as the program writes it now
// (remade by: ORVEN=examples orvenplt /Hplot/sample.html, today 17 Aug 1997).
TEST(Page, TheSampleInTheTreeIsCurrent) {
  TempDir dir;
  RunOptions sample;
  sample.env["ORVEN"] = examples_dir();
  ASSERT_EQ(run_plot(dir.path(), {"/H"}, sample).status, 0);
  EXPECT_TRUE(read_file(dir.file("orven.html")) ==
              read_file(std::string(ORVEN_PLOT_SOURCE_DIR) + "/sample.html"))
      << "remake plot/sample.html";
}

// /H alone writes the page and no chart; /O and /C add theirs; an output
// that is the statistics file or another output's file is refused, and
// nothing is written then.
TEST(Page, WritesWhatTheSwitchesAskFor) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> written;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"/H"}, {"orven.html"}, "orvenplt: wrote orven.html\n"},
      {{"/Hp.html", "/Ct.csv"},
       {"p.html", "t.csv"},
       "orvenplt: wrote t.csv and p.html: 17 periods of 1 day, 5 groups\n"},
      {{"/H", "/Oc.svg", "/Ct.csv"},
       {"c.svg", "t.csv", "orven.html"},
       "orvenplt: wrote c.svg, t.csv and orven.html: 17 periods of 1 day, 5 groups\n"},
      {{"/HORVEN.STA"}, {}, "Fatal : ORVEN.STA is the statistics file\n"},
      {{"/Hx", "/Cx"}, {}, "Fatal : the table and the page would be one file: x\n"},
      {{"/Hx", "/Ox"}, {}, "Fatal : the chart and the page would be one file: x\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_file(dir.file("ORVEN.STA"), plot_fixture());
    const RunResult r = run_plot(dir.path(), c.args);
    EXPECT_EQ(r.status, c.written.empty() ? 99 : 0) << c.args[0];  // PLOT_FAILED
    EXPECT_EQ(without_carriage_returns(r.err), c.err) << c.args[0];
    std::vector<std::string> expected = c.written;
    expected.push_back("ORVEN.STA");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files_in(dir.path()), expected) << c.args[0];
  }
}

std::string chromium_path() {
  std::string chromium = find_in_path("chromium");
  return chromium.empty() ? find_in_path("chromium-browser") : chromium;
}

// A screenshot of url at width x height.
std::string screenshot(const std::string& chromium, const TempDir& dir, const std::string& url,
                       int width, int height) {
  TempDir profile;
  RunOptions options;
  options.args = {"--headless",
                  "--disable-gpu",
                  "--no-first-run",
                  "--hide-scrollbars",
                  "--disable-background-networking",
                  "--disable-component-update",
                  "--disable-sync",
                  "--user-data-dir=" + profile.path(),
                  "--host-resolver-rules=MAP * ~NOTFOUND",
                  "--screenshot=" + dir.file("shot.png"),
                  "--window-size=" + std::to_string(width) + "," + std::to_string(height)};
  if (::geteuid() == 0) options.args.push_back("--no-sandbox");  // Chromium's sandbox refuses root
  options.args.push_back(url);
  options.cwd = dir.path();
  const RunResult r = run_program(chromium, options);
  EXPECT_EQ(r.status, 0) << url << ": " << r.err;
  return read_file(dir.file("shot.png"));
}

// The sample's page drawn at a desktop's and a phone's width is far from
// a blank page of the same size: charts, tables and text compress far
// worse than white.
TEST(Page, RendersInABrowserAtEveryWidth) {
  const std::string chromium = chromium_path();
  if (chromium.empty()) GTEST_SKIP() << "chromium is not installed";
  TempDir dir;
  RunOptions sample;
  sample.env["ORVEN"] = examples_dir();
  ASSERT_EQ(run_plot(dir.path(), {"/H"}, sample).status, 0);
  write_file(dir.file("blank.html"),
             "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>blank</title>"
             "</head><body></body></html>\n");
  for (const auto& [width, height] : {std::pair{1280, 2000}, std::pair{390, 1600}}) {
    const std::string page =
        screenshot(chromium, dir, "file://" + dir.file("orven.html"), width, height);
    const std::string blank =
        screenshot(chromium, dir, "file://" + dir.file("blank.html"), width, height);
    EXPECT_GT(page.size(), 8 * blank.size())
        << width << ": " << page.size() << " against " << blank.size();
  }
}

RunResult check_render(const std::string& chromium, const std::string& page,
                       const std::string& expect = {}) {
  std::vector<std::string> args = {std::string(ORVEN_PLOT_TEST_DIR) + "/check_render.py", chromium,
                                   page};
  if (!expect.empty()) args.push_back(expect);
  return python(args);
}

// The page of tags of markup, loaded in the browser, asks for nothing and
// logs nothing; a page with an image from elsewhere shows that both would
// be seen.
TEST(Page, AsksForNothingAndLogsNothingInABrowser) {
  const std::string chromium = chromium_path();
  if (chromium.empty()) GTEST_SKIP() << "chromium is not installed";
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), hostile_file());
  ASSERT_EQ(run_plot(dir.path(), {"/H"}).status, 0);
  const RunResult page = check_render(chromium, dir.file("orven.html"));
  EXPECT_EQ(page.status, 0) << page.out << page.err;

  write_file(dir.file("loads.html"),
             "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
             "<meta http-equiv=\"Content-Security-Policy\" content=\"img-src data:\">"
             "<title>loads</title></head><body><img src=\"http://orven.invalid/x.png\" alt=\"\">"
             "</body></html>\n");
  for (const char* expect : {"--expect-requests", "--expect-errors"}) {
    const RunResult control = check_render(chromium, dir.file("loads.html"), expect);
    EXPECT_EQ(control.status, 0) << expect << ": " << control.out << control.err;
  }
}

}  // namespace
}  // namespace orven::testing
