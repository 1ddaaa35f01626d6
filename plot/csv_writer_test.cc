#include "plot/csv_writer.h"

#include <gtest/gtest.h>

#include "tests/support/mem_env.h"

namespace orven {
namespace {

const CodePage& code_page(std::uint16_t number) {
  static const CodePage cp437 = *CodePage::load(437);
  static const CodePage cp866 = *CodePage::load(866);
  return number == 866 ? cp866 : cp437;
}

TEST(Csv, FieldsAreQuotedWhereTheyMustBeAndFormulasMadeInert) {
  const struct {
    std::string_view field;
    std::string_view text;
    std::uint16_t page = 437;
  } cases[] = {
      {"NODELIST", "NODELIST"},
      {"", ""},
      {"R50 SOFT ", "R50 SOFT "},
      {"A,B", "\"A,B\""},
      {"SAY \"HI\"", "\"SAY \"\"HI\"\"\""},
      {"\"", "\"\"\"\""},
      {"TWO\r\nLINES", "\"TWO\r\nLINES\""},
      {"LF\n", "\"LF\n\""},
      {"A=B-C+D@E", "A=B-C+D@E"},
      // A spreadsheet's formulas: a quote in front, and quoted.
      {"=SUM(1+1)", "\"'=SUM(1+1)\""},
      {"+1", "\"'+1\""},
      {"-1", "\"'-1\""},
      {"@cmd", "\"'@cmd\""},
      {"\tTAB", "\"'\tTAB\""},
      {"\rCR", "\"'\rCR\""},
      {"=A,\"B\"", "\"'=A,\"\"B\"\"\""},
      // The records' code page, in UTF-8.
      {"\x8eRGER", "\u00c4RGER"},
      {"CAF\xC9", "CAF\u2554"},
      {"\x8eRGER", "\u041eRGER", 866},
      {"=\xFF\xC9,", "\"'=\u00a0\u2554,\""},
  };
  for (const auto& c : cases) {
    char buffer[128];
    const char* end = write_csv_field(buffer, c.field, code_page(c.page));
    EXPECT_EQ(std::string_view(buffer, static_cast<std::size_t>(end - buffer)), c.text) << c.field;
  }
}

// Three periods of four groups, the last one holding today (17 August):
// every group with traffic in a period has its row, busiest over the whole
// range first (B, then A and C alike in bytes, A first), none without.
TEST(Csv, ARowForEveryGroupWithTrafficInItsPeriodBusiestFirstAndOneForAnEmptyPeriod) {
  Traffic t;
  t.periods = {{{1, 8, 1997}, {8, 8, 1997}},
               {{8, 8, 1997}, {15, 8, 1997}},
               {{15, 8, 1997}, {18, 8, 1997}, true},
               {{18, 8, 1997}, {19, 8, 1997}}};
  t.group_names = {"A", "B", "-C,", "D"};
  for (const TrafficCell& cell : {TrafficCell{0, 1, 100}, {1, 2, 200}, {3, 1, 50}}) {
    t.cells.put(cell);
  }
  t.cells.end_period();
  t.cells.end_period();  // no traffic: a row without a group
  for (const TrafficCell& cell : {TrafficCell{1, 1, 5000000000u}, {2, 3, 100}}) t.cells.put(cell);
  t.cells.end_period();
  t.cells.put({1, 1, 7});
  t.cells.end_period();
  t.group_files = {1, 4, 3, 1};
  t.group_bytes = {100, 5000000207u, 100, 50};
  testing::StringFile sink;
  ReportStream out;
  out.attach(sink);
  write_csv(out, t, code_page(437));
  ASSERT_TRUE(out.close());
  EXPECT_EQ(sink.text(),
            "period_start,period_end,group,files,bytes,running\r\n"
            "1997-08-01,1997-08-07,B,2,200,0\r\n"
            "1997-08-01,1997-08-07,A,1,100,0\r\n"
            "1997-08-01,1997-08-07,D,1,50,0\r\n"
            "1997-08-08,1997-08-14,,0,0,0\r\n"
            "1997-08-15,1997-08-17,B,1,5000000000,1\r\n"
            "1997-08-15,1997-08-17,\"'-C,\",3,100,1\r\n"
            "1997-08-18,1997-08-18,B,1,7,0\r\n");
}

}  // namespace
}  // namespace orven
