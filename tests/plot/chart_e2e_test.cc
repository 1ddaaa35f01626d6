// The chart in the tools that read it: well-formed XML with one <svg> root
// and a path per series and chart (xmllint), and a real browser that
// renders it to a picture of the declared size that is not blank
// (headless Chromium). Each test is skipped where its tool is missing
// (Debian packages libxml2-utils and chromium).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>

#include "common/day_calendar.h"
#include "tests/plot/fixture.h"
#include "tests/plot/plot_run.h"

namespace orven::testing {
namespace {

// Runs a tool of the build machine; its output (without a last newline)
// and exit status.
RunResult tool(const std::string& program, const std::vector<std::string>& args,
               const std::string& cwd) {
  RunOptions options;
  options.args = args;
  options.cwd = cwd;
  RunResult r = run_program(program, options);
  if (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
  return r;
}

struct Chart {
  std::string path;
  std::size_t series;
};

// Twelve years of daily traffic up to "today" in three areas, some days
// busier than others: /T1 gives thousands of periods.
std::string twelve_years() {
  StatFile f;
  const char* const areas[] = {"NODELIST", "R50.SOFT", "FILES"};
  rec_date day{17, 8, 1985};
  for (std::uint32_t k = 0; !(day == rec_date{18, 8, 1997}); ++k, day = date_plus_days(day, 1)) {
    f.add({.received = day, .size = 1000 + k % 97 * 5000, .areatag = areas[k % 3]});
    if (k % 7 == 0) f.add({.received = day, .size = 250000, .areatag = "NODELIST"});
  }
  return f.bytes();
}

// 500 areas, a record each on one day, the busier the higher their number.
std::string five_hundred_areas() {
  StatFile f;
  for (std::uint32_t k = 0; k < 500; ++k) {
    const std::string tag = "AREA" + std::to_string(k);
    f.add({.received = {1, 8, 1997}, .size = 1000 + k, .areatag = tag});
  }
  return f.bytes();
}

// A record a day from 1 January 1980 for `days` days, in two areas.
std::string daily_from_1980(std::uint32_t days) {
  StatFile f;
  rec_date day{1, 1, 1980};
  for (std::uint32_t k = 0; k < days; ++k, day = date_plus_days(day, 1)) {
    f.add({.received = day, .size = 1000 + k % 89 * 700, .areatag = k % 2 ? "EVEN" : "ODD"});
  }
  return f.bytes();
}

// Tags and masks that are markup if written as they are.
constexpr const char* SCRIPT_TAG = "<script>alert(1)</script>";
constexpr const char* IMG_TAG = "\"><img src=x onerror=alert(1)>";

std::string hostile_tags() {
  StatFile f;
  f.add({.received = {1, 8, 1997}, .size = 5000, .areatag = SCRIPT_TAG});
  f.add({.received = {9, 8, 1997}, .size = 3000, .areatag = IMG_TAG});
  return f.bytes();
}

// Charts of every shape: the golden fixture with "other", the bundled
// sample by uplink with many periods, twelve years day by day, 500 areas
// of which 20 are kept, 1000 and 20000 daily periods, tags that are markup,
// an empty file.
std::vector<Chart> charts(const TempDir& dir) {
  write_file(dir.file("ORVEN.STA"), plot_fixture());
  EXPECT_EQ(run_plot(dir.path(), {"/T7", "/K4", "/Ofixture.svg"}).status, 0);
  RunOptions sample;
  sample.env["ORVEN"] = examples_dir();
  EXPECT_EQ(run_plot(dir.path(), {"/T2", "/L", "/Osample.svg"}, sample).status, 0);
  TempDir years;
  write_file(years.file("ORVEN.STA"), twelve_years());
  EXPECT_EQ(run_plot(years.path(), {"/T1", "/O" + dir.file("years.svg")}).status, 0);
  TempDir areas;
  write_file(areas.file("ORVEN.STA"), five_hundred_areas());
  EXPECT_EQ(run_plot(areas.path(), {"/K20", "/O" + dir.file("areas.svg")}).status, 0);
  for (const std::uint32_t days : {1000u, 20000u}) {
    TempDir daily;
    write_file(daily.file("ORVEN.STA"), daily_from_1980(days));
    RunOptions later;  // 20000 days from 1980 end in 2034
    later.today = "2034-10-01 12:00:00";
    const std::string name = "days" + std::to_string(days) + ".svg";
    EXPECT_EQ(run_plot(daily.path(), {"/T1", "/O" + dir.file(name)}, later).status, 0);
  }
  TempDir hostile;
  write_file(hostile.file("ORVEN.STA"), hostile_tags());
  EXPECT_EQ(run_plot(hostile.path(), {"/T1", "/M" + std::string(SCRIPT_TAG) + "," + IMG_TAG,
                                      "/O" + dir.file("hostile.svg")})
                .status,
            0);
  TempDir empty;
  write_file(empty.file("ORVEN.STA"), "");
  EXPECT_EQ(run_plot(empty.path(), {"/O" + dir.file("empty.svg")}).status, 0);
  return {{dir.file("fixture.svg"), 5},  {dir.file("sample.svg"), 6},
          {dir.file("years.svg"), 3},    {dir.file("areas.svg"), 21},
          {dir.file("days1000.svg"), 2}, {dir.file("days20000.svg"), 2},
          {dir.file("hostile.svg"), 2},  {dir.file("empty.svg"), 0}};
}

TEST(Chart, WellFormedWithOneSvgRootAndEverySeries) {
  const std::string xmllint = find_in_path("xmllint");
  if (xmllint.empty()) GTEST_SKIP() << "xmllint (Debian libxml2-utils) is not installed";
  TempDir dir;
  for (const Chart& chart : charts(dir)) {
    const RunResult wellformed = tool(xmllint, {"--noout", chart.path}, dir.path());
    EXPECT_EQ(wellformed.status, 0) << chart.path << "\n" << wellformed.err;
    const RunResult root = tool(
        xmllint, {"--xpath", "concat(count(/*), ' ', local-name(/*))", chart.path}, dir.path());
    EXPECT_EQ(root.out, "1 svg") << chart.path;
    // A group in each of the two charts for every series, and a legend row;
    // every shape in a series carries its tooltip.
    const RunResult series =
        tool(xmllint,
             {"--xpath",
              "concat(count(//*[local-name()='g'][@class='series']), ' ', "
              "count(//*[local-name()='g'][@class='legend']), ' ', "
              "count(//*[local-name()='g'][@class='series']/*[local-name()='path']"
              "[not(*[local-name()='title'])]))",
              chart.path},
             dir.path());
    EXPECT_EQ(series.out,
              std::to_string(2 * chart.series) + " " + std::to_string(chart.series) + " 0")
        << chart.path;
  }
}

// A tag or mask of markup is text: no element of it, its characters in the
// legend and the title's lines as they were (the tag in capitals).
TEST(Chart, TagsAndMasksOfMarkupAreText) {
  const std::string xmllint = find_in_path("xmllint");
  if (xmllint.empty()) GTEST_SKIP() << "xmllint (Debian libxml2-utils) is not installed";
  TempDir dir;
  (void)charts(dir);
  const std::string hostile = dir.file("hostile.svg");
  const RunResult elements = tool(
      xmllint,
      {"--xpath", "count(//*[local-name()='script' or local-name()='img' or @onerror])", hostile},
      dir.path());
  EXPECT_EQ(elements.out, "0");
  const auto text_of = [&](const std::string& path) {
    return tool(xmllint, {"--xpath", "string(" + path + ")", hostile}, dir.path()).out;
  };
  const std::string legend = "//*[local-name()='g'][@class='legend']";
  EXPECT_EQ(text_of("(" + legend + ")[1]/*[local-name()='text'][1]"), "<SCRIPT>ALERT(1)</SCRIPT>");
  EXPECT_EQ(text_of("(" + legend + ")[2]/*[local-name()='text'][1]"),
            "\"><IMG SRC=X ONERROR=ALERT(1)>");
  EXPECT_EQ(text_of("/*/*[local-name()='text'][3]"),
            "areas matching <SCRIPT>ALERT(1)</SCRIPT>, \"><IMG SRC=X ONERROR=ALERT(1)>");
}

// Width and height from a PNG's IHDR chunk; 0 x 0 when it is no PNG.
std::pair<std::uint32_t, std::uint32_t> png_size(const std::string& png) {
  if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
      png.compare(12, 4, "IHDR") != 0) {
    return {0, 0};
  }
  const auto be32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) v = (v << 8) | static_cast<unsigned char>(png[at + k]);
    return v;
  };
  return {be32(16), be32(20)};
}

// Renders dir/<name>.svg in Chromium and checks the picture against a
// blank page of the same size.
void render(const std::string& chromium, const TempDir& dir, const std::string& name) {
  const std::string svg = read_file(dir.file(name + ".svg"));
  // The root's width="960" height="..." (std::regex trips GCC 12's warnings).
  const auto size_of = [&](const std::string& attribute) -> std::string {
    const std::size_t at = svg.find(" " + attribute + "=\"", svg.find("<svg"));
    if (at == std::string::npos) return "0";
    const std::size_t start = at + attribute.size() + 3;
    return svg.substr(start, svg.find('"', start) - start);
  };
  const std::string width_text = size_of("width"), height_text = size_of("height");
  const auto width = static_cast<std::uint32_t>(std::stoul(width_text));
  const auto height = static_cast<std::uint32_t>(std::stoul(height_text));
  ASSERT_GT(width * height, 0u) << name;
  // A blank page of the same size, to tell a drawing from nothing.
  write_file(dir.file("blank.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                                        width_text + "\" height=\"" + height_text +
                                        "\"><rect width=\"100%\" height=\"100%\" "
                                        "fill=\"#FFFFFF\"/></svg>\n");

  const auto screenshot = [&](const std::string& shot) {
    TempDir profile;
    std::vector<std::string> args = {
        "--headless",
        "--disable-gpu",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--user-data-dir=" + profile.path(),
        "--screenshot=" + dir.file(shot + ".png"),
        "--window-size=" + std::to_string(width) + "," + std::to_string(height)};
    if (::geteuid() == 0) args.push_back("--no-sandbox");  // Chromium's sandbox refuses root
    args.push_back(dir.file(shot + ".svg"));
    const RunResult r = tool(chromium, args, dir.path());
    EXPECT_EQ(r.status, 0) << shot << ": " << r.err;
    return read_file(dir.file(shot + ".png"));
  };
  const std::string chart = screenshot(name);
  const std::string blank = screenshot("blank");
  EXPECT_EQ(png_size(chart), std::make_pair(width, height)) << name;
  EXPECT_EQ(png_size(blank), std::make_pair(width, height)) << name;
  // Bars, text and grid in many colours compress far worse than white.
  EXPECT_GT(chart.size(), 4 * blank.size())
      << name << ": " << chart.size() << " against " << blank.size();
}

// The sample and twelve years day by day, each against a blank page of
// its size.
TEST(Chart, RendersInABrowser) {
  std::string chromium = find_in_path("chromium");
  if (chromium.empty()) chromium = find_in_path("chromium-browser");
  if (chromium.empty()) GTEST_SKIP() << "chromium is not installed";
  TempDir dir;
  RunOptions sample;
  sample.env["ORVEN"] = examples_dir();
  ASSERT_EQ(run_plot(dir.path(), {"/T14", "/Osample.svg"}, sample).status, 0);
  TempDir years;
  write_file(years.file("ORVEN.STA"), twelve_years());
  ASSERT_EQ(run_plot(years.path(), {"/T1", "/O" + dir.file("years.svg")}).status, 0);
  for (const char* name : {"sample", "years"}) render(chromium, dir, name);
}

}  // namespace
}  // namespace orven::testing
