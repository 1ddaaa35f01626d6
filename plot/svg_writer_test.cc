#include "plot/svg_writer.h"

#include <gtest/gtest.h>

#include "common/day_calendar.h"
#include "tests/support/mem_env.h"

namespace orven {
namespace {

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The value of the first attribute name="..." at or after from.
std::string attribute(const std::string& svg, const std::string& name, std::size_t from = 0) {
  const std::size_t at = svg.find(" " + name + "=\"", from);
  if (at == std::string::npos) return "(none)";
  const std::size_t start = at + name.size() + 3;
  return svg.substr(start, svg.find('"', start) - start);
}

// The element whose id is id, from its "<" to its ">".
std::string element(const std::string& svg, const std::string& id) {
  const std::size_t at = svg.find("id=\"" + id + "\"");
  if (at == std::string::npos) return "";
  const std::size_t start = svg.rfind('<', at);
  return svg.substr(start, svg.find('>', at) - start + 1);
}

// periods of 7 days from 1 August 1997, the series' values the same in each.
ChartData chart_of(std::size_t periods, const std::vector<Series>& series,
                   const std::vector<std::uint64_t>& bytes) {
  ChartData c;
  rec_date start{1, 8, 1997};
  for (std::size_t p = 0; p < periods; ++p) {
    c.periods.push_back({start, date_plus_days(start, 7)});
    start = date_plus_days(start, 7);
    c.bytes.insert(c.bytes.end(), bytes.begin(), bytes.end());
    c.files.insert(c.files.end(), series.size(), 1);
  }
  c.series = series;
  return c;
}

std::string svg_of(const ChartData& chart, GroupBy group_by = GroupBy::area) {
  testing::StringFile sink;
  ReportStream out;
  out.attach(sink);
  write_svg(out, chart, {group_by, 7});
  EXPECT_TRUE(out.close());
  return sink.text();
}

// Self-contained, one root, a viewBox of the declared size, plain ASCII.
void expect_standalone(const std::string& svg) {
  EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
  EXPECT_EQ(count(svg, "<svg"), 1u);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  const std::size_t root = svg.find("<svg");
  EXPECT_EQ(attribute(svg, "viewBox", root),
            "0 0 " + attribute(svg, "width", root) + " " + attribute(svg, "height", root));
  for (const char* banned :
       {"<script", "href", "url(", "<style", "@import", "<foreignObject", "<image", "onload="}) {
    EXPECT_EQ(svg.find(banned), std::string::npos) << banned;
  }
  for (const char c : svg) ASSERT_LT(static_cast<unsigned char>(c), 128u);
}

TEST(Svg, TwoChartsWithAPathPerSeriesAndALegendRowEach) {
  const std::string svg = svg_of(chart_of(3,
                                          {{"NODELIST", false, 3, 5000000000u},
                                           {"R&D\x01<\"X\">\xE9  ", false, 3, 6},
                                           {"other", true, 3, 9}},
                                          {5000000000u / 3, 2, 3}));
  expect_standalone(svg);
  EXPECT_EQ(count(svg, "class=\"series\""), 6u);
  for (const char* id : {"bytes-0", "bytes-1", "bytes-2", "files-0", "files-1", "files-2"}) {
    EXPECT_EQ(count(svg, std::string("id=\"") + id + "\""), 1u) << id;
  }
  EXPECT_EQ(count(svg, "class=\"legend\""), 3u);
  EXPECT_NE(svg.find(">R&amp;D?&lt;&quot;X&quot;&gt;&#233;</text>"), std::string::npos);
  EXPECT_NE(svg.find(">5,000,000,000</text>"), std::string::npos);
  EXPECT_NE(svg.find("Orven traffic by area, 1 Aug 1997 &#8211; 21 Aug 1997</text>"),
            std::string::npos);
  EXPECT_NE(svg.find(">3 periods of 7 days; 9 files, 5,000,000,015 bytes</text>"),
            std::string::npos);
  EXPECT_NE(svg.find("font-family=\"sans-serif\""), std::string::npos);
}

TEST(Svg, BarsStackFromTheBaseToTheScaleTop) {
  // 300 + 100 bytes: the scale runs to 400, so the second series ends at
  // the top of the bytes chart (y 88) and the first at 288 - 300/400 * 200.
  const std::string svg =
      svg_of(chart_of(1, {{"A", false, 1, 300}, {"B", false, 1, 100}}, {300, 100}));
  EXPECT_NE(element(svg, "bytes-0").find(" d=\"M110.0 288.0 M192.0 288.0V138.0H848.0V288.0Z\""),
            std::string::npos)
      << element(svg, "bytes-0");
  EXPECT_NE(element(svg, "bytes-1").find(" d=\"M110.0 288.0 M192.0 138.0V88.0H848.0V138.0Z\""),
            std::string::npos)
      << element(svg, "bytes-1");
}

TEST(Svg, DateLabelsStayReadableFrom10To500Periods) {
  for (const std::size_t periods : {1u, 10u, 100u, 500u}) {
    const std::string svg = svg_of(chart_of(periods, {{"A", false, 1, 1}}, {1}), GroupBy::uplink);
    expect_standalone(svg);
    const std::size_t labels = count(svg, "text-anchor=\"middle\" font-size=\"11\"");
    EXPECT_GE(labels, std::min<std::size_t>(periods, 6)) << periods;
    EXPECT_LE(labels, 11u) << periods;
    // One bar per period and chart: a closed rectangle in its series' path.
    EXPECT_EQ(count(element(svg, "bytes-0"), "Z"), periods);
    EXPECT_EQ(count(element(svg, "files-0"), "Z"), periods);
  }
}

TEST(Svg, TheLongestTextsFitTheirPieces) {
  // A tag of 40 bytes above 127 (6 characters each), the largest numbers
  // and dates: every piece stays within the stream's room (asserted).
  constexpr std::uint64_t MAX = 18446744073709551615u;
  ChartData c;
  c.periods = {{{65535, 13, 65535}, {1, 1, 2100}}};
  c.series = {{std::string(AREATAG_SIZE, '\xFF'), false, MAX, MAX},
              {std::string(AREATAG_SIZE, '&'), true, MAX, MAX}};
  c.files = {MAX, MAX};
  c.bytes = {MAX, MAX};
  const std::string svg = svg_of(c);
  expect_standalone(svg);
  std::string name;
  for (std::size_t k = 0; k < AREATAG_SIZE; ++k) name += "&#255;";
  EXPECT_NE(svg.find(">" + name + "</text>"), std::string::npos);
  EXPECT_NE(svg.find(">18,446,744,073,709,551,615</text>"), std::string::npos);
}

TEST(Svg, NoSeriesGiveAChartThatSaysSo) {
  ChartData none;
  const std::string empty = svg_of(none);
  expect_standalone(empty);
  EXPECT_EQ(count(empty, "class=\"series\""), 0u);
  EXPECT_NE(empty.find("No traffic: the statistics file holds no records."), std::string::npos);
  none.periods = {{{1, 8, 1997}, {8, 8, 1997}}};
  const std::string masked = svg_of(none);
  expect_standalone(masked);
  EXPECT_NE(masked.find("1 Aug 1997 &#8211; 7 Aug 1997"), std::string::npos);
  EXPECT_NE(masked.find("No traffic: no record matches"), std::string::npos);
}

}  // namespace
}  // namespace orven
