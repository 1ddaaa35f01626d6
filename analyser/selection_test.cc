/*
 * Feeds records one at a time through process_record() and checks how the period and the masks
 * decide what is counted and what is printed. Today is fixed at 17 August 1997, so the open period
 * ends on 18 August at the latest in these tests, and a record dated on that end closes it.
 * Options are set before the first feed; afterwards a test looks at the period, the tables or the
 * report text, which gathers over the whole test. The last two tests compare unsorted lines
 * character by character.
 */
#include "analyser/selection.h"

#include <gtest/gtest.h>

#include "analyser/run_state.h"
#include "common/field_words.h"
#include "tests/support/held_records.h"
#include "tests/support/mem_env.h"
#include "tests/support/records.h"

namespace orven {
namespace {

using testing::make_record;

// A run with today 17 August 1997 whose report goes to a string.
class Selection : public ::testing::Test {
 protected:
  Selection() { held_.options.today = {17, 8, 1997}; }

  void feed(rec_date received, std::string_view tag = "AREA",
            node_addr uplink = {2, 5020, 960, 0}) {
    stat_rec rec = make_record({.uplink = uplink, .received = received, .areatag = tag});
    process_record(held_, rec);
  }
  std::string output() {
    // The stream holds text back, so it must be flushed before the string is read.
    held_.run().out_stream.flush();
    return out_.text();
  }
  // Counts the headings in all the output so far, so a later call in the same test includes the
  // periods counted before.
  std::size_t periods_printed() {
    const std::string text = output();
    std::size_t n = 0;
    for (std::size_t at = text.find("Time period"); at != std::string::npos;
         at = text.find("Time period", at + 1)) {
      ++n;
    }
    return n;
  }
  void expect_period(rec_date start, rec_date end) {
    EXPECT_EQ(held_.run().period.start, start);
    EXPECT_EQ(held_.run().period.end, end);
  }
  Settings& settings() { return held_.options.settings; }
  AreaTable& area_table() { return held_.run().area_table; }
  UplinkTable& uplink_table() { return held_.run().uplink_table; }

  // Declared before held_, which is built on it, and so destroyed after it.
  testing::StringFile out_;
  testing::HeldRun held_{out_};
};

TEST_F(Selection, FirstRecordFixesTheFirstPeriod) {
  feed({1, 3, 1997});
  expect_period({1, 3, 1997}, {18, 8, 1997});  // outside total mode the end is today + 1
  EXPECT_EQ(settings().report_mode, ReportMode::unsorted);
}

TEST_F(Selection, TotalModeGroupsByAreaWhenNoGroupingWasAsked) {
  settings().total_days = 7;
  feed({1, 3, 1997});
  // The end is the first day outside the period: 1 March plus 7 days is 8 March, and 7 March is
  // the last day inside.
  expect_period({1, 3, 1997}, {8, 3, 1997});
  EXPECT_EQ(settings().report_mode, ReportMode::by_area);
  EXPECT_EQ(area_table().count(), 1u);
}

TEST_F(Selection, RecordOnThePeriodEndStartsTheNextPeriod) {
  settings().total_days = 7;
  feed({1, 3, 1997});
  feed({7, 3, 1997});
  EXPECT_EQ(periods_printed(), 0u);
  feed({8, 3, 1997});
  EXPECT_NE(output().find("\nTime period: 1/3/1997 - 7/3/1997\n"), std::string::npos);
  expect_period({8, 3, 1997}, {15, 3, 1997});
  ASSERT_EQ(area_table().count(), 1u);
  EXPECT_EQ(area_table().entries()[0].count, 1u) << "the record belongs to the new period";
}

TEST_F(Selection, EachRecordDatedTomorrowIsReportedInAPeriodOfItsOwn) {
  settings().total_days = 7;
  // 14 August plus 7 days would be 21 August, but the end is held at tomorrow, 18 August.
  feed({14, 8, 1997});  // period 14 to 17 August, end 18 August
  feed({25, 8, 1997});  // after today, not the end: no roll-over, and counted
  EXPECT_EQ(periods_printed(), 0u);
  EXPECT_EQ(area_table().entries()[0].count, 2u);
  // This date equals the end, so the period closes with its two records. The next one starts and
  // ends on 18 August, which is why the following record of that day closes it in turn.
  feed({18, 8, 1997});
  EXPECT_EQ(periods_printed(), 1u);
  feed({18, 8, 1997});
  EXPECT_EQ(periods_printed(), 2u);
  // The heading shows the end less one day, so a period of no days reads backwards.
  EXPECT_NE(output().find("Time period: 18/8/1997 - 17/8/1997"), std::string::npos);
  expect_period({18, 8, 1997}, {18, 8, 1997});
  ASSERT_EQ(area_table().count(), 1u);
  EXPECT_EQ(area_table().entries()[0].count, 1u);
}

TEST_F(Selection, OutsideTotalModeTomorrowPrintsEverythingAtOnce) {
  settings().report_mode = ReportMode::by_area;
  feed({1, 8, 1997});
  feed({17, 8, 1997});
  // Closes the period, so the first two records are reported; this one counts in the new period,
  // which starts on its date.
  feed({18, 8, 1997});
  EXPECT_NE(output().find("Area: AREA"), std::string::npos);
  EXPECT_NE(output().find("Total:     2 files"), std::string::npos);
  expect_period({18, 8, 1997}, {18, 8, 1997});
  feed({17, 8, 1997});  // before the new period's start: dropped
  ASSERT_EQ(area_table().count(), 1u);
  EXPECT_EQ(area_table().entries()[0].count, 1u);
}

TEST_F(Selection, MaskedOutRecordsStillRollThePeriodOver) {
  settings().total_days = 7;
  add_mask(held_.options.area_masks, "KEEP");
  add_mask(held_.options.uplink_masks, "2:*");
  feed({1, 3, 1997}, "KEEP");
  // take_records() moves the period on before it asks for the masks' verdict, so this record
  // closes 1 to 7 March although it is not counted itself.
  feed({8, 3, 1997}, "DROP");  // dropped by the area mask
  EXPECT_EQ(periods_printed(), 1u);
  feed({15, 3, 1997}, "KEEP", {1, 1, 1, 0});  // dropped by the uplink mask
  EXPECT_EQ(periods_printed(), 1u) << "the period 8 to 14 March held nothing";
  expect_period({15, 3, 1997}, {22, 3, 1997});
  EXPECT_EQ(area_table().count(), 0u);
}

TEST_F(Selection, MasksSeeTheUpperCasedTagAndTheAddressText) {
  settings().report_mode = ReportMode::by_area;
  add_mask(held_.options.area_masks, "files.*");
  add_mask(held_.options.uplink_masks, "2:450/*");
  // Net 40000 is past 32767, so it matches only if the address is written out as unsigned numbers.
  add_mask(held_.options.uplink_masks, "1:40000/7");
  feed({1, 8, 1997}, "Files.Win", {2, 450, 52, 1});
  feed({1, 8, 1997}, "files.dos", {1, 40000, 7, 0});
  feed({1, 8, 1997}, "FILES.WIN", {2, 451, 52, 0});  // other net
  feed({1, 8, 1997}, "OTHER", {2, 450, 52, 0});
  ASSERT_EQ(area_table().count(), 2u);
  EXPECT_EQ(area_table().entries()[0].tag_text(), "FILES.WIN");
  EXPECT_EQ(area_table().entries()[1].tag_text(), "FILES.DOS");
}

TEST_F(Selection, NodeMaskDoesNotSelectItsPoints) {
  settings().report_mode = ReportMode::by_uplink;
  // With no star the mask must fit the whole address text, and the point's text goes on with ".1".
  add_mask(held_.options.uplink_masks, "2:450/52");
  feed({1, 8, 1997}, "A", {2, 450, 52, 1});
  feed({1, 8, 1997}, "A", {2, 450, 52, 0});
  ASSERT_EQ(uplink_table().count(), 1u);
  EXPECT_EQ(uplink_table().entries()[0].uplink.point, 0);
}

TEST_F(Selection, BothGroupingsCountEveryRecordOnce) {
  settings().report_mode = ReportMode::by_area_and_uplink;
  feed({1, 8, 1997}, "A");
  feed({2, 8, 1997}, "B");
  EXPECT_EQ(area_table().count(), 2u);
  ASSERT_EQ(uplink_table().count(), 1u);
  EXPECT_EQ(uplink_table().entries()[0].count, 2u);
}

TEST_F(Selection, UnsortedLineShowsTheUpperCasedTrimmedTag) {
  // Kept in a variable because process_record() changes the tag in the record itself; the trailing
  // blank and tab stay there and are trimmed only in the printed line.
  stat_rec rec = make_record({.uplink = {2, 5020, 960, 1},
                              .received = {7, 8, 1997},
                              .size = 1234567,
                              .file_name = "NODELIST.ZIP",
                              .areatag = "Files.Win \t"});
  process_record(held_, rec);
  EXPECT_EQ(areatag_text(rec), "FILES.WIN \t") << "upper-cased in place";
  EXPECT_EQ(output(),
            "07/08/1997  2:5020/960.1      NODELIST.ZIP           1,234,567  FILES.WIN\n");
}

TEST_F(Selection, UnsortedLineWidensForLongFields) {
  // Nothing is cut off: the 23-character address and the 19-character name push the later fields
  // to the right, and the size is the largest that 32 bits hold.
  stat_rec rec = make_record({.uplink = {65535, 65535, 65535, 65535},
                              .received = {1, 1, 2000},
                              .size = 4294967295u,
                              .file_name = "ABCDEFGHIJKLMNOPQRS",
                              .areatag = "T"});
  process_record(held_, rec);
  EXPECT_EQ(output(),
            "01/01/2000  65535:65535/65535.65535  ABCDEFGHIJKLMNOPQRS   4,294,967,295  T\n");
}

}  // namespace
}  // namespace orven
