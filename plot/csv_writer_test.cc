#include "plot/csv_writer.h"

#include <gtest/gtest.h>

#include "tests/support/mem_env.h"

namespace orven {
namespace {

TEST(Csv, FieldsAreQuotedOnlyWhereTheyMustBe) {
  const struct {
    std::string_view field;
    std::string_view text;
  } cases[] = {
      {"NODELIST", "NODELIST"},
      {"", ""},
      {"R50 SOFT ", "R50 SOFT "},
      {"A,B", "\"A,B\""},
      {"SAY \"HI\"", "\"SAY \"\"HI\"\"\""},
      {"\"", "\"\"\"\""},
      {"TWO\r\nLINES", "\"TWO\r\nLINES\""},
      {"LF\n", "\"LF\n\""},
      {"CAF\xC9", "CAF\xC9"},  // bytes as they are
  };
  for (const auto& c : cases) {
    char buffer[128];
    const char* end = write_csv_field(buffer, c.field);
    EXPECT_EQ(std::string_view(buffer, static_cast<std::size_t>(end - buffer)), c.text) << c.field;
  }
}

TEST(Csv, OneRowPerPeriodAndSeries) {
  ChartData chart;
  chart.periods = {{{1, 8, 1997}, {8, 8, 1997}}, {{8, 8, 1997}, {18, 8, 1997}}};
  chart.series = {{"FILES,WIN", false, 2, 5000000000u}, {"other", true, 1, 7}};
  chart.files = {2, 0, 0, 1};
  chart.bytes = {5000000000u, 0, 0, 7};
  testing::StringFile sink;
  ReportStream out;
  out.attach(sink);
  write_csv(out, chart);
  ASSERT_TRUE(out.close());
  EXPECT_EQ(sink.text(),
            "period_start,period_end,group,files,bytes\r\n"
            "1997-08-01,1997-08-07,\"FILES,WIN\",2,5000000000\r\n"
            "1997-08-01,1997-08-07,other,0,0\r\n"
            "1997-08-08,1997-08-17,\"FILES,WIN\",0,0\r\n"
            "1997-08-08,1997-08-17,other,1,7\r\n");
}

}  // namespace
}  // namespace orven
