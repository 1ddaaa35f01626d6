#include "plot/svg_writer.h"

#include <gtest/gtest.h>

#include "common/day_calendar.h"
#include "plot/colours.h"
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

PlotSettings settings_of(GroupBy group_by, std::uint16_t days = 7) {
  PlotSettings settings;
  settings.group_by = group_by;
  settings.period_days = days;
  return settings;
}

// The tags in code page 437.
std::string svg_with(const ChartData& chart, const PlotSettings& settings, rec_date today,
                     SvgUse use = SvgUse::file, std::string_view id_prefix = "") {
  static const CodePage cp437 = *CodePage::load(437);
  testing::StringFile sink;
  ReportStream out;
  out.attach(sink);
  write_svg(out, chart, {settings, today, cp437, use, id_prefix});
  EXPECT_TRUE(out.close());
  return sink.text();
}

// today far past the periods: none is running.
std::string svg_of(const ChartData& chart, GroupBy group_by = GroupBy::area,
                   rec_date today = {1, 1, 2000}) {
  return svg_with(chart, settings_of(group_by), today);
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
       {"<script", "href", "<style", "@import", "<foreignObject", "<image", "onload="}) {
    EXPECT_EQ(svg.find(banned), std::string::npos) << banned;
  }
  // The one reference is to the hatch defined in the file itself.
  EXPECT_EQ(count(svg, "url("), count(svg, "\"url(#running)\""));
  if (count(svg, "url(") != 0) {
    EXPECT_EQ(count(svg, "<pattern id=\"running\""), 1u);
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
  // Each series in its name's colour in both charts and the legend.
  const std::vector<std::string_view> colours = series_colours({{"NODELIST", false, 3, 5000000000u},
                                                                {"R&D\x01<\"X\">\xE9", false, 3, 6},
                                                                {"other", true, 3, 9}});
  for (std::size_t s = 0; s < 3; ++s) {
    const std::string colour(colours[s]);
    EXPECT_EQ(attribute(series_of(svg, "bytes-" + std::to_string(s)), "fill"), colour);
    EXPECT_EQ(attribute(series_of(svg, "files-" + std::to_string(s)), "fill"), colour);
    EXPECT_EQ(count(svg, "height=\"12\" fill=\"" + colour + "\""), 1u) << colour;
  }
  EXPECT_EQ(colours[2], OTHER_COLOUR);
  EXPECT_NE(svg.find(">R&amp;D?&lt;&quot;X&quot;&gt;\u0398</text>"), std::string::npos);
  EXPECT_NE(svg.find(">5,000,000,000</text>"), std::string::npos);
  EXPECT_NE(svg.find("Orven traffic by area per 7 days, 1 Aug 1997 &#8211; 21 Aug 1997</text>"),
            std::string::npos);
  EXPECT_NE(svg.find(">3 periods; 9 files, 5,000,000,015 bytes</text>"), std::string::npos);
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

TEST(Svg, ThePeriodStillRunningIsHatchedInItsOwnColoursAndSaidSo) {
  ChartData c = chart_of(3, {{"A", false, 3, 3}, {"other", true, 3, 3}}, {1, 1});
  const std::string complete = svg_of(c, GroupBy::area, {17, 8, 1997});
  c.periods.back().end = {18, 8, 1997};  // 15 to 17 August of 7 days
  c.periods.back().running = true;
  const std::string svg = svg_of(c, GroupBy::area, {17, 8, 1997});
  expect_standalone(svg);
  for (const char* id : {"bytes-0", "files-0", "bytes-1"}) {
    const std::string series = series_of(svg, id);
    // The colours as in any other chart, no bar lighter.
    EXPECT_EQ(attribute(series, "fill"), attribute(series_of(complete, id), "fill")) << id;
    EXPECT_EQ(series.find("opacity"), std::string::npos) << id;
    EXPECT_NE(series.find("<title>15 Aug 1997 &#8211; 17 Aug 1997 (still running), "),
              std::string::npos)
        << id;
  }
  // Over the last bar (x 684 to 902.7 of 273.3 a period) in each chart, the
  // full height of each.
  EXPECT_EQ(count(svg, "<rect class=\"running\""), 2u);
  EXPECT_NE(svg.find("<rect class=\"running\" x=\"684.0\" y=\"88.0\" width=\"218.7\" "
                     "height=\"200.0\" fill=\"url(#running)\""),
            std::string::npos);
  EXPECT_NE(svg.find("hatched: 15 Aug 1997 &#8211; 17 Aug 1997, a period still running"),
            std::string::npos);
  // Not marked running: complete, whatever its length.
  c.periods.back().running = false;
  EXPECT_EQ(svg_of(c, GroupBy::area, {17, 8, 1997}).find("running"), std::string::npos);
  // A period thinner than a pixel: still a hatch to see, at the right end.
  ChartData many = chart_of(5000, {{"A", false, 5000, 5000}}, {1});
  many.periods.back().end = date_minus_days(many.periods.back().end, 3);
  many.periods.back().running = true;
  const std::string columns =
      svg_of(many, GroupBy::area, date_minus_days(many.periods.back().end, 1));
  expect_standalone(columns);
  EXPECT_NE(columns.find("<rect class=\"running\" x=\"922.0\" y=\"88.0\" width=\"8.0\""),
            std::string::npos);
  EXPECT_NE(columns.find(", a period still running"), std::string::npos);
}

// Embedded in a page: the same chart without the XML declaration, and
// every id and every reference to one under the prefix, so that charts
// side by side do not take each other's hatch.
TEST(Svg, AnEmbeddedChartHasItsIdsUnderItsPrefix) {
  ChartData c = chart_of(3, {{"A", false, 3, 3}, {"other", true, 3, 3}}, {1, 1});
  c.periods.back().end = {18, 8, 1997};
  c.periods.back().running = true;
  const std::string file = svg_with(c, settings_of(GroupBy::area), {17, 8, 1997});
  const std::string embedded =
      svg_with(c, settings_of(GroupBy::area), {17, 8, 1997}, SvgUse::embedded, "week-");
  EXPECT_EQ(embedded.rfind("<svg ", 0), 0u);
  EXPECT_EQ(embedded.find("<?xml"), std::string::npos);
  EXPECT_EQ(count(embedded, " id=\""), count(embedded, " id=\"week-"));
  EXPECT_EQ(count(embedded, "url("), count(embedded, "url(#week-running)"));
  EXPECT_EQ(count(embedded, "url(#week-running)"), count(file, "url(#running)"));
  EXPECT_GT(count(embedded, "url(#week-running)"), 0u);
  EXPECT_NE(embedded.find("<g class=\"series\" id=\"week-bytes-1\""), std::string::npos);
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

// The number of boxes ("M.. Z") in text.
std::size_t boxes(const std::string& text) {
  return count(text, "Z");
}

TEST(Svg, APixelHoldsOneBarOrOneColumnOfPeriodsWhateverTheirNumber) {
  for (const std::size_t periods : {1u, 10u, 100u, 410u, 820u, 821u, 1000u, 5000u, 20000u}) {
    const std::string svg = svg_of(chart_from_1985(periods, 1), GroupBy::uplink);
    expect_standalone(svg);
    const std::size_t labels = count(svg, "text-anchor=\"middle\" font-size=\"11\"");
    // Labels of 60 pixels on 820: at most 13.
    EXPECT_GE(labels, std::min<std::size_t>(periods, 3)) << periods;
    EXPECT_LE(labels, 13u) << periods;
    // A bar with its tooltip per period and chart while each has a pixel;
    // past that, one path of a column per pixel, and the busiest line.
    const bool consolidated = periods > 820;
    for (const char* id : {"bytes-0", "files-0"}) {
      const std::string series = series_of(svg, id);
      EXPECT_EQ(count(series, "<path "), consolidated ? 1 : periods) << periods << id;
      EXPECT_EQ(count(series, "<title>"), consolidated ? 1 : periods) << periods << id;
      EXPECT_EQ(boxes(series), std::min<std::size_t>(periods, 820)) << periods << id;
    }
    EXPECT_EQ(count(svg, "<path class=\"busiest\""), consolidated ? 2u : 0u) << periods;
    EXPECT_EQ(svg.find("periods it covers; the line: the busiest of them") != std::string::npos,
              consolidated)
        << periods;
  }
}

// A column of 2 and one of 3 periods on a chart of 820 pixels: 2459
// periods. The first column's periods hold 10 and 30, the second's 0, 6
// and 90 bytes: averages 20 and 32, busiest 30 and 90 on a scale to 100.
TEST(Svg, AColumnIsTheAverageOfItsPeriodsAndTheLineTheirBusiest) {
  ChartData c = chart_of(2459, {{"A", false, 2459, 1}}, {0});
  c.bytes[0] = 10;
  c.bytes[1] = 30;
  c.bytes[2] = 0;
  c.bytes[3] = 6;
  c.bytes[4] = 90;
  const std::string svg = svg_of(c);
  const std::string series = series_of(svg, "bytes-0");
  // y = 288 - value * 2 on a scale of 100 over 200 pixels.
  EXPECT_NE(series.find("<path d=\"M110.0 288.0V248.0H111.0V288.0ZM111.0 288.0V224.0H112.0V288.0Z"),
            std::string::npos)
      << series.substr(0, 200);
  const std::size_t line = svg.find("<path class=\"busiest\"");
  ASSERT_NE(line, std::string::npos);
  EXPECT_NE(svg.find("d=\"M110.0 228.0V228.0H111.0V108.0H112.0V", line), std::string::npos)
      << svg.substr(line, 300);
  EXPECT_NE(svg.find("each column: the average per period of the 2 or 3 periods it covers"),
            std::string::npos);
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
      // Room for a label each, but periods of a year or a month would
      // drift across the calendar ("16 Aug 1988" after a leap year).
      {10, 365, {"1986", "1987", "1988"}, 60},
      {24, 30, {"Oct 1985", "Jan 1986", "Apr 1986"}, 60},
      {7300, 1, {"1986", "1988", "1990"}, 60},
      {5, 7, {"17 Aug 1985", "24 Aug 1985", "31 Aug 1985"}, 76},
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
  // 1 January 1986 lies 137 days into 4383 daily periods, and 137 of 365
  // days into the first of yearly ones.
  EXPECT_NE(svg_of(chart_from_1985(4383, 1)).find("<text x=\"135.6\" y=\"486.0\""),
            std::string::npos);
  EXPECT_NE(svg_with(chart_from_1985(10, 365), settings_of(GroupBy::area, 365), {1, 1, 2000})
                .find("<text x=\"140.8\" y=\"486.0\" text-anchor=\"middle\" "
                      "font-size=\"11\">1986<"),
            std::string::npos);
}

TEST(Svg, TheTitleSaysTheGroupingThePeriodsAndTheMasks) {
  const ChartData c = chart_of(3, {{"2:5020/52.1", false, 3, 3}}, {1});
  PlotSettings daily = settings_of(GroupBy::uplink, 1);
  EXPECT_NE(svg_with(c, daily, {1, 1, 2000})
                .find(">Orven traffic by uplink per day, 1 Aug 1997 &#8211; 21 Aug 1997</text>"),
            std::string::npos);
  const std::string plain = svg_with(c, settings_of(GroupBy::area, 30), {1, 1, 2000});
  EXPECT_NE(plain.find("<title>Orven traffic by area per 30 days, 1 Aug 1997"), std::string::npos);
  EXPECT_EQ(plain.find("matching"), std::string::npos);
  EXPECT_NE(plain.find("<g transform=\"translate(0 0)\">"), std::string::npos);

  // Masks as taken (in capitals), as text; many of them wrap, and the
  // chart moves down by their lines.
  PlotSettings masked = settings_of(GroupBy::area);
  add_masks(masked.area_masks, "node*,<script>,\"><img src=x onerror=alert(1)>");
  add_masks(masked.uplink_masks, "2:5020/*");
  const std::string svg = svg_with(c, masked, {1, 1, 2000});
  expect_standalone(svg);
  EXPECT_EQ(svg.find("<img"), std::string::npos);
  EXPECT_NE(
      svg.find(
          ">areas matching NODE*, &lt;SCRIPT&gt;, &quot;&gt;&lt;IMG SRC=X ONERROR=ALERT(1)&gt;; "
          "uplinks matching 2:5020/*</text>"),
      std::string::npos)
      << svg.substr(0, 1500);
  EXPECT_NE(svg.find("<g transform=\"translate(0 18)\">"), std::string::npos);
  PlotSettings many = settings_of(GroupBy::area);
  for (int k = 0; k < 20; ++k) add_mask(many.area_masks, "PDNLONGAREA" + std::to_string(k) + "*");
  add_mask(many.area_masks, "ONE.TOO.MANY");  // beyond the capacity: not taken
  const std::string wrapped = svg_with(c, many, {1, 1, 2000});
  expect_standalone(wrapped);
  EXPECT_NE(wrapped.find("<g transform=\"translate(0 54)\">"), std::string::npos);
  EXPECT_NE(wrapped.find("PDNLONGAREA19*"), std::string::npos);
  const std::size_t root = wrapped.find("<svg");
  EXPECT_EQ(std::stoi(attribute(wrapped, "height", root)),
            std::stoi(attribute(plain, "height", plain.find("<svg"))) + 54);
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
  PlotSettings settings = settings_of(GroupBy::area);
  add_mask(settings.area_masks, std::string(300, '\xC9'));
  const std::string svg = svg_with(c, settings, {1, 1, 2000});
  expect_standalone(svg);
  std::string name, quotes;
  for (std::size_t k = 0; k < AREATAG_SIZE; ++k) name += "\u2554", quotes += "&quot;";
  EXPECT_NE(svg.find(">" + name + "</text>"), std::string::npos);
  EXPECT_NE(svg.find(">" + quotes + "</text>"), std::string::npos);
  // A mask longer than any tag is cut where a tag ends.
  EXPECT_NE(svg.find(">areas matching " + name + "&#8230;</text>"), std::string::npos);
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
