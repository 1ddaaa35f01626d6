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

// The series group whose id is id, from its "<g" to its "</g>".
std::string series_of(const std::string& svg, const std::string& id) {
  const std::size_t at = svg.find("<g class=\"series\" id=\"" + id + "\"");
  if (at == std::string::npos) return "";
  return svg.substr(at, svg.find("</g>", at) + 4 - at);
}

// today far past the periods: none is running. The tags in code page 437.
std::string svg_of(const ChartData& chart, GroupBy group_by = GroupBy::area,
                   rec_date today = {1, 1, 2000}) {
  static const CodePage cp437 = *CodePage::load(437);
  testing::StringFile sink;
  ReportStream out;
  out.attach(sink);
  write_svg(out, chart, {group_by, 7, today, cp437});
  EXPECT_TRUE(out.close());
  return sink.text();
}

// Self-contained, one root, a viewBox of the declared size, plain ASCII but
// for the tags' characters in UTF-8 (two or three bytes each), no control
// characters but the line ends.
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
  for (std::size_t k = 0; k < svg.size(); ++k) {
    const auto lead = static_cast<unsigned char>(svg[k]);
    if (lead < 0x80) {
      ASSERT_TRUE(lead == '\n' || (lead >= 0x20 && lead != 0x7F)) << "at " << k;
      continue;
    }
    const std::size_t more = lead >= 0xC2 && lead < 0xE0 ? 1 : lead >= 0xE0 && lead < 0xF0 ? 2 : 0;
    ASSERT_NE(more, 0u) << "at " << k;
    for (std::size_t n = 1; n <= more; ++n) {
      ASSERT_LT(k + n, svg.size());
      ASSERT_EQ(static_cast<unsigned char>(svg[k + n]) & 0xC0, 0x80) << "at " << k + n;
    }
    k += more;
  }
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
  EXPECT_NE(svg.find(">R&amp;D?&lt;&quot;X&quot;&gt;\u0398</text>"), std::string::npos);
  EXPECT_NE(svg.find(">5,000,000,000</text>"), std::string::npos);
  EXPECT_NE(svg.find("Orven traffic by area, 1 Aug 1997 &#8211; 21 Aug 1997</text>"),
            std::string::npos);
  EXPECT_NE(svg.find(">3 periods of 7 days; 9 files, 5,000,000,015 bytes</text>"),
            std::string::npos);
  EXPECT_NE(svg.find("font-family=\"sans-serif\""), std::string::npos);
  // Every segment its tooltip; the byte axis in GB, said in its title.
  EXPECT_EQ(count(series_of(svg, "bytes-1"), "<title>"), 3u);
  EXPECT_EQ(count(series_of(svg, "files-0"), "<title>"), 3u);
  EXPECT_NE(series_of(svg, "bytes-0")
                .find("<title>8 Aug 1997 &#8211; 14 Aug 1997, NODELIST: 1 file, 1,666,666,666 "
                      "bytes</title></path>"),
            std::string::npos);
  EXPECT_NE(
      series_of(svg, "files-1").find(", R&amp;D?&lt;&quot;X&quot;&gt;\u0398: 1 file, 2 bytes"),
      std::string::npos);
  EXPECT_NE(svg.find(">Bytes per period, GB (10^9 bytes)</text>"), std::string::npos);
  EXPECT_NE(svg.find(">1.5 GB</text>"), std::string::npos);
  EXPECT_NE(svg.find(">Files per period</text>"), std::string::npos);
  EXPECT_EQ(svg.find("running"), std::string::npos);
}

TEST(Svg, ManyFilesCountInThousands) {
  ChartData c = chart_of(2, {{"A", false, 50000, 2}}, {1});
  c.files = {20000, 30000};
  const std::string svg = svg_of(c);
  EXPECT_NE(svg.find(">Files per period, k (thousands)</text>"), std::string::npos);
  EXPECT_NE(svg.find(">30k</text>"), std::string::npos);
  EXPECT_EQ(svg.find(">30,000</text>"), std::string::npos);
}

TEST(Svg, ThePeriodStillRunningIsLighterAndSaidSo) {
  ChartData c = chart_of(3, {{"A", false, 3, 3}}, {1});
  c.periods.back().end = {18, 8, 1997};  // 15 to 17 August of 7 days
  const std::string svg = svg_of(c, GroupBy::area, {17, 8, 1997});
  expect_standalone(svg);
  for (const char* id : {"bytes-0", "files-0"}) {
    const std::string series = series_of(svg, id);
    EXPECT_EQ(count(series, "fill-opacity"), 1u) << id;
    EXPECT_NE(series.find("<path fill-opacity=\"0.45\" d=\"M684.0"), std::string::npos) << id;
    EXPECT_NE(series.find("<title>15 Aug 1997 &#8211; 17 Aug 1997 (still running), A:"),
              std::string::npos)
        << id;
  }
  EXPECT_NE(svg.find("lighter: 15 Aug 1997 &#8211; 17 Aug 1997, a period still running"),
            std::string::npos);
  // Cut short by its length, or ending another day: complete.
  for (const rec_date today : {rec_date{21, 8, 1997}, rec_date{18, 8, 1997}}) {
    EXPECT_EQ(svg_of(c, GroupBy::area, today).find("running"), std::string::npos);
  }
  c.periods.back().end = {22, 8, 1997};
  EXPECT_EQ(svg_of(c, GroupBy::area, {21, 8, 1997}).find("running"), std::string::npos);
  // Too many periods for bars: a veil over the last one in each chart.
  ChartData many = chart_of(500, {{"A", false, 500, 500}}, {1});
  many.periods.back().end = date_minus_days(many.periods.back().end, 3);
  const std::string area = svg_of(many, GroupBy::area, date_minus_days(many.periods.back().end, 1));
  EXPECT_EQ(count(area, "pointer-events=\"none\""), 2u);
  EXPECT_NE(area.find("<rect x=\"928.4\" y=\"88.0\" width=\"1.6\" height=\"200.0\""),
            std::string::npos);
  EXPECT_NE(area.find(", a period still running"), std::string::npos);
}

TEST(Svg, BarsStackFromTheBaseToTheScaleTop) {
  // 300 + 100 bytes: the scale runs to 400, so the second series ends at
  // the top of the bytes chart (y 88) and the first at 288 - 300/400 * 200.
  const std::string svg =
      svg_of(chart_of(1, {{"A", false, 1, 300}, {"B", false, 1, 100}}, {300, 100}));
  EXPECT_NE(series_of(svg, "bytes-0").find("<path d=\"M192.0 288.0V138.0H848.0V288.0Z\">"),
            std::string::npos)
      << series_of(svg, "bytes-0");
  EXPECT_NE(series_of(svg, "bytes-1").find("<path d=\"M192.0 138.0V88.0H848.0V138.0Z\">"),
            std::string::npos)
      << series_of(svg, "bytes-1");
}

TEST(Svg, DateLabelsStayReadableFrom10To5000Periods) {
  for (const std::size_t periods : {1u, 10u, 100u, 410u, 500u, 4372u}) {
    const std::string svg = svg_of(chart_of(periods, {{"A", false, 1, 1}}, {1}), GroupBy::uplink);
    expect_standalone(svg);
    const std::size_t labels = count(svg, "text-anchor=\"middle\" font-size=\"11\"");
    EXPECT_GE(labels, std::min<std::size_t>(periods, 6)) << periods;
    EXPECT_LE(labels, 11u) << periods;
    // A bar per period and chart while bars are two pixels wide; past
    // that, one area per series, its top through every period.
    const std::size_t shapes = periods <= 410 ? periods : 1;
    for (const char* id : {"bytes-0", "files-0"}) {
      EXPECT_EQ(count(series_of(svg, id), "<path "), shapes) << periods << id;
      EXPECT_EQ(count(series_of(svg, id), "Z\">"), shapes) << periods << id;
      EXPECT_EQ(count(series_of(svg, id), "L"), periods <= 410 ? 0 : 2 * periods - 1)
          << periods << id;
    }
  }
}

// Periods of `days` from 17 August 1985, one series.
ChartData chart_from_1985(std::size_t periods, std::uint16_t days) {
  ChartData c;
  rec_date start{17, 8, 1985};
  for (std::size_t p = 0; p < periods; ++p, start = date_plus_days(start, days)) {
    c.periods.push_back({start, date_plus_days(start, days)});
  }
  c.series = {{"A", false, periods, periods}};
  c.files.assign(periods, 1);
  c.bytes.assign(periods, 1);
  return c;
}

TEST(Svg, TimeTicksFollowTheCalendarAndNeverOverlap) {
  const struct {
    std::size_t periods;
    std::uint16_t days;
    std::vector<std::string> first;  // the first labels
    double width;                    // that each label takes
  } cases[] = {
      {4383, 1, {"1986", "1987", "1988"}, 60},
      {100, 7, {"Oct 1985", "Jan 1986", "Apr 1986"}, 60},
      {40, 7, {"Sep 1985", "Oct 1985", "Nov 1985"}, 60},
      {60, 1, {"19 Aug 1985", "26 Aug 1985", "2 Sep 1985"}, 76},
  };
  for (const auto& c : cases) {
    const std::string svg = svg_of(chart_from_1985(c.periods, c.days));
    std::vector<std::string> labels;
    std::vector<double> xs;
    const std::string anchor = "\" y=\"486.0\" text-anchor=\"middle\" font-size=\"11\">";
    for (std::size_t at = svg.find(anchor); at != std::string::npos;
         at = svg.find(anchor, at + 1)) {
      const std::size_t start = at + anchor.size();
      labels.push_back(svg.substr(start, svg.find('<', start) - start));
      xs.push_back(std::stod(svg.substr(svg.rfind("x=\"", at) + 3)));
    }
    ASSERT_GE(labels.size(), 3u) << c.periods;
    EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + 3), c.first) << c.periods;
    for (std::size_t k = 1; k < xs.size(); ++k) EXPECT_GE(xs[k] - xs[k - 1], c.width) << c.periods;
  }
  // 1 January 1986 lies 137 days into 4383 daily periods.
  EXPECT_NE(svg_of(chart_from_1985(4383, 1)).find("<text x=\"135.6\" y=\"486.0\""),
            std::string::npos);
}

TEST(Svg, TheLongestTextsFitTheirPieces) {
  // A tag of 40 bytes whose characters take three bytes of UTF-8 each, one
  // of 40 bytes written as entities, the largest numbers and dates: every
  // piece stays within the stream's room (asserted).
  constexpr std::uint64_t MAX = 18446744073709551615u;
  ChartData c;
  c.periods = {{{65535, 13, 65535}, {1, 1, 2100}}};
  c.series = {{std::string(AREATAG_SIZE, '\xC9'), false, MAX, MAX},
              {std::string(AREATAG_SIZE, '"'), true, MAX, MAX}};
  c.files = {MAX, MAX};
  c.bytes = {MAX, MAX};
  const std::string svg = svg_of(c);
  expect_standalone(svg);
  std::string name, quotes;
  for (std::size_t k = 0; k < AREATAG_SIZE; ++k) name += "\u2554", quotes += "&quot;";
  EXPECT_NE(svg.find(">" + name + "</text>"), std::string::npos);
  EXPECT_NE(svg.find(">" + quotes + "</text>"), std::string::npos);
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
