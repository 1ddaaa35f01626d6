/*
 * Checks the sort orders through comparator() and the printed text through print_report(). The
 * comparator tests compare entries built by hand, without a run. The Report tests pass records
 * through a scanner into the tables of a held run, which also keeps the records for the reports
 * that read them again, and compare what is printed to a string. Settings come before add(),
 * because the report mode at that moment decides which tables take the record.
 */
#include "analyser/reports.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <optional>

#include "analyser/run_state.h"
#include "common/field_words.h"
#include "tests/support/held_records.h"
#include "tests/support/mem_env.h"
#include "tests/support/records.h"

namespace orven {
namespace {

using testing::make_record;

sorted_by_area area_entry(std::string_view tag, std::uint64_t count, std::uint64_t total) {
  // A deque, because emplace_back() leaves the elements already there in place; a growing vector
  // would move them and break the area pointers of earlier entries. Static, so that the areas
  // outlive the call.
  static std::deque<KnownArea> areas;  // the entries point at their tags
  KnownArea& area = areas.emplace_back();
  // The bytes go in as given, without folding, so that "abc" and "ABC" reach the comparator as
  // different tags. The tag has to fit in key.words.
  std::memcpy(area.key.words, tag.data(), tag.size());
  area.tag_length = static_cast<std::uint8_t>(tag.size());
  sorted_by_area e;
  e.area = &area;
  e.count = count;
  e.total = total;
  return e;
}

sorted_by_node uplink_entry(node_addr uplink, std::uint64_t count, std::uint64_t total) {
  sorted_by_node e;
  e.uplink = uplink;
  e.count = count;
  e.total = total;
  return e;
}

// An entry_compare promises only the sign of its result, so results are brought to -1, 0 or 1
// before they are compared: 7 gives 1 - 0 = 1, -7 gives 0 - 1 = -1.
int sign(int v) {
  return (v > 0) - (v < 0);
}

// For each key, a pair of entries in forward order (or equal when the key
// does not apply): forward gives -1, reverse +1, and each compares equal
// with itself.
TEST(Comparators, EveryKeyDirectionAndTable) {
  const sorted_by_area a1 = area_entry("ALPHA", 5, 100);
  const sorted_by_area a2 = area_entry("BETA", 9, 900);  // after ALPHA by tag, traffic, count
  const sorted_by_area a3 = area_entry("ALPHA", 9, 50);
  const sorted_by_node u1 = uplink_entry({1, 2, 3, 0}, 5, 100);
  const sorted_by_node u2 = uplink_entry({1, 2, 3, 1}, 9, 900);
  const struct {
    EntryTable table;
    SortKey key;
    // References, not copies: the comparators cast the base back to sorted_by_area or
    // sorted_by_node, so the whole entry must be behind it. A copy of the base alone would lose
    // the tag or uplink.
    const sorted_by_xxx& first;
    const sorted_by_xxx& second;
    int forward;
  } cases[] = {
      {EntryTable::areas, SortKey::none, a1, a2, 0},
      {EntryTable::areas, SortKey::area_tag, a1, a2, -1},
      {EntryTable::areas, SortKey::traffic, a1, a2, -1},
      {EntryTable::areas, SortKey::file_count, a1, a2, -1},
      {EntryTable::areas, SortKey::uplink, a1, a2, 0},
      {EntryTable::areas, SortKey::area_tag, a1, a3, 0},
      {EntryTable::areas, SortKey::traffic, a3, a1, -1},
      {EntryTable::areas, SortKey::file_count, a1, a3, -1},
      {EntryTable::uplinks, SortKey::none, u1, u2, 0},
      {EntryTable::uplinks, SortKey::area_tag, u1, u2, 0},
      {EntryTable::uplinks, SortKey::traffic, u1, u2, -1},
      {EntryTable::uplinks, SortKey::file_count, u1, u2, -1},
      {EntryTable::uplinks, SortKey::uplink, u1, u2, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "table " << static_cast<int>(c.table) << " key " << static_cast<int>(c.key));
    const entry_compare forward = comparator(c.table, c.key, false);
    const entry_compare reverse = comparator(c.table, c.key, true);
    // Swapping the operands and reversing the order each flip the sign. By traffic, a1 (100)
    // against a2 (900) gives -1, swapped 1, reversed 1, and both together -1. Where the key does
    // not apply, all four are 0.
    EXPECT_EQ(sign(forward(c.first, c.second)), c.forward);
    EXPECT_EQ(sign(forward(c.second, c.first)), -c.forward);
    EXPECT_EQ(sign(reverse(c.first, c.second)), -c.forward);
    EXPECT_EQ(sign(reverse(c.second, c.first)), c.forward);
    EXPECT_EQ(forward(c.first, c.first), 0);
    EXPECT_EQ(reverse(c.first, c.first), 0);
  }
}

TEST(Comparators, AreaTagOrder) {
  // The two entries are temporaries that live to the end of the whole expression, long enough for
  // the references the comparator takes.
  const auto before = [](std::string_view x, std::string_view y) {
    return comparator(EntryTable::areas, SortKey::area_tag, false)(area_entry(x, 1, 1),
                                                                   area_entry(y, 1, 1)) < 0;
  };
  EXPECT_TRUE(before("AREA", "AREAS")) << "a tag that begins a longer one comes first";
  EXPECT_TRUE(before("", "A"));
  EXPECT_TRUE(before("ABC", "ABD"));
  // 'Z' folds to 122 and the other byte is 128; read as a signed char that byte would be -128 and
  // come first.
  EXPECT_TRUE(before("Z", "\x80")) << "bytes compare unsigned";
  EXPECT_TRUE(before("A_B", "AAB")) << "letters compare as lower case: '_' (95) before 'a' (97)";
  // Tags that differ only in case tie: the folded letters match and both lengths are 3.
  EXPECT_EQ(comparator(EntryTable::areas, SortKey::area_tag, false)(area_entry("abc", 1, 1),
                                                                    area_entry("ABC", 1, 1)),
            0);
}

TEST(Comparators, AddressComponentsAreSigned16Bit) {
  const auto before = [](node_addr x, node_addr y) {
    return comparator(EntryTable::uplinks, SortKey::uplink, false)(uplink_entry(x, 1, 1),
                                                                   uplink_entry(y, 1, 1)) < 0;
  };
  // As signed 16-bit numbers 32768 is -32768, 65535 is -1, 40000 is -25536 and 50000 is -15536, so
  // each sorts before the small number it meets here.
  EXPECT_TRUE(before({32768, 1, 1, 0}, {1, 1, 1, 0}));
  EXPECT_TRUE(before({65535, 1, 1, 0}, {0, 1, 1, 0}));
  EXPECT_TRUE(before({1, 2, 3, 0}, {1, 2, 3, 1}));
  EXPECT_TRUE(before({1, 2, 3, 40000}, {1, 2, 3, 0}));
  // The first component that differs decides: node 3 goes before node 4 although point 9 is
  // greater than point 0.
  EXPECT_TRUE(before({1, 2, 3, 9}, {1, 2, 4, 0}));
  EXPECT_TRUE(before({1, 2, 900, 9}, {1, 3, 4, 0}));
  EXPECT_TRUE(before({1, 50000, 4, 0}, {1, 3, 4, 0}));
}

// A run with today 17 August 1997 whose report goes to a string.
class Report : public ::testing::Test {
 protected:
  Report() { held_.options.today = {17, 8, 1997}; }
  void add(rec_date received, std::string_view tag, std::uint32_t size = 100,
           std::string_view name = "F.ZIP", node_addr uplink = {1, 2, 3, 0}) {
    const stat_rec rec = make_record(
        {.uplink = uplink, .received = received, .size = size, .file_name = name, .areatag = tag});
    // Kept as the file would hold it, for the listings to read again.
    RunState& run = held_.run();
    // Made at the first add() and then kept, so that all records of a test pass through one
    // scanner over the run's keys.
    if (!scanner_) scanner_.emplace(run.keys, ScanGroups{true, true});
    // Taken before the record is added, so it is the number the record is about to get: 0 for the
    // first. The reports find the record again by this number.
    const record_index index = held_.records().count();
    ScannedRecord scanned;
    scanner_->scan(held_.records().add(rec), 1, &scanned);
    const ReportMode mode = settings().report_mode;
    // Every mode but by_uplink fills the area table, unsorted included.
    if (mode != ReportMode::by_uplink) testing::add_to_areas(settings(), run, scanned, index);
    if (groups_by_uplink(mode)) testing::add_to_uplinks(settings(), run, scanned, index);
  }
  std::string print() {
    print_report(held_.options, held_.run());
    EXPECT_EQ(held_.run().area_table.count(), 0u);
    EXPECT_EQ(held_.run().uplink_table.count(), 0u);
    // Flushed before the text is read, so that no line is still waiting in the stream.
    held_.run().out_stream.flush();
    return out_.text();
  }
  Settings& settings() { return held_.options.settings; }
  PeriodEngine& period() { return held_.run().period; }

  // The order of these members matters: held_ is built on out_, and scanner_ is given the keys of
  // held_'s run. Members are destroyed in reverse, so each goes before what it was built on.
  testing::StringFile out_;
  testing::HeldRun held_{out_};
  std::optional<RecordScanner> scanner_;
};

TEST_F(Report, EmptyTablesPrintNothingWhateverTheSettings) {
  for (ReportMode mode : {ReportMode::unsorted, ReportMode::by_area, ReportMode::by_uplink,
                          ReportMode::by_area_and_uplink}) {
    for (int total : {0, 7}) {
      // With no areas, an idle limit of 30 does not lead to the no-traffic report; control goes on
      // to the totals or listings, which check their own tables for entries.
      for (int idle : {0, 30}) {
        settings().report_mode = mode;
        settings().total_days = total;
        settings().idle_days = idle;
        settings().brief = total != 0;
        settings().sort_key = SortKey::traffic;
        EXPECT_EQ(print(), "");
      }
    }
  }
}

// A value too wide for its column widens the whole column of its table,
// heads and rules with it; a table where all fit keeps the old widths.
TEST_F(Report, TotalsColumnsWidenForLargeValuesOnly) {
  settings().report_mode = ReportMode::by_area_and_uplink;
  settings().total_days = 7;
  period().start = {1, 8, 1997};
  // The end is the day after the period's last day, so the line printed shows 7/8/1997.
  period().end = {8, 8, 1997};
  // The total is 100000 * 4,000,000,000 = 400,000,000,000,000: 19 characters with its commas
  // against the usual 10, and a count of 6 digits against 5. It also exceeds 32 bits, so it is
  // written by write_thousands().
  for (int k = 0; k < 100000; ++k) add({1, 8, 1997}, "MANY", 4000000000u);
  // A second area and a second uplink with short values, to show that their lines are padded to
  // the widened columns too.
  add({2, 8, 1997}, "ONE", 5, "F", {2, 2, 2, 2});
  // One column wider for the count, nine for the size.
  const std::size_t extra = 1 + 9;
  EXPECT_EQ(print(),
            "\nTime period: 1/8/1997 - 7/8/1997\n"
            "Area                                  Total files             Total size\n" +
                std::string(63 + extra, '=') + "\n" +
                // "%-40s   %6u    %19s"
                "MANY" + std::string(36 + 3, ' ') + "100000" + std::string(4, ' ') +
                "400,000,000,000,000\n" + "ONE" + std::string(37 + 3 + 5, ' ') + "1" +
                std::string(4 + 18, ' ') + "5\n" + std::string(63 + extra, '=') + "\n" +
                "2 file areas, 100001 files, 400,000,000,000,005 bytes.\n"
                "\nTime period: 1/8/1997 - 7/8/1997\n"
                "Uplink               Total files           Total size\n" +
                std::string(44 + extra, '=') + "\n" +
                // "%-24s  %6u  %19s"
                "1:2/3" + std::string(19 + 2, ' ') + "100000  400,000,000,000,000\n" + "2:2/2.2" +
                std::string(17 + 2 + 5, ' ') + "1" + std::string(2 + 18, ' ') + "5\n" +
                std::string(44 + extra, '=') + "\n" +
                "2 uplinks, 100001 files, 400,000,000,000,005 bytes.\n");
}

TEST_F(Report, BriefTotalsAreThePeriodLineAndTheSummary) {
  settings().report_mode = ReportMode::by_area;
  settings().total_days = 7;
  // Brief mode skips the measuring of the columns, so the closing rule keeps its width of 63.
  settings().brief = 1;
  period().start = {1, 8, 1997};
  period().end = {8, 8, 1997};
  add({1, 8, 1997}, "A", 1000);
  add({2, 8, 1997}, "B", 234);
  EXPECT_EQ(print(), "\nTime period: 1/8/1997 - 7/8/1997\n" + std::string(63, '=') +
                         "\n2 file areas, 2 files, 1,234 bytes.\n");
}

TEST_F(Report, NoTrafficListsAreasIdleLongerThanTheLimit) {
  settings().report_mode = ReportMode::by_area;
  settings().idle_days = 10;
  add({6, 8, 1997}, "ELEVEN", 1, "OLD.ZIP");   // 11 days: listed
  add({7, 8, 1997}, "TEN", 1, "EXACT.ZIP");    // exactly 10 days: not listed
  add({20, 8, 1997}, "FUTURE", 1, "NEW.ZIP");  // after today: not listed
  // LATE's age is counted from its 10 August file, 7 days, so it stays off the list.
  add({1, 1, 1997}, "LATE", 1, "EARLY.ZIP");   // its last file in file order is the later one
  add({10, 8, 1997}, "LATE", 1, "LAST.ZIP");
  add({1, 1, 1997}, "REVERSED", 1, "NEWER.ZIP");
  add({31, 12, 1996}, "REVERSED", 1, "OLDER.ZIP");  // earlier date, but last in file order
  add({1, 13, 1996}, "ODD MONTH", 1, "ODD.ZIP");
  const std::string rule = std::string(73, '=') + "\n";
  // Without a sort key the oldest last file comes first; 1/13/1996 counts as January 1996.
  EXPECT_EQ(print(),
            "    Area                                  Last File             Date\n" + rule +
                "ODD MONTH                                ODD.ZIP              01 ??? 1996\n"
                "REVERSED                                 OLDER.ZIP            31 Dec 1996\n"
                "ELEVEN                                   OLD.ZIP              06 Aug 1997\n" +
                rule);
}

TEST_F(Report, NoTrafficWithASortKeyUsesIt) {
  settings().report_mode = ReportMode::by_area;
  settings().idle_days = -5;  // every area not dated more than 5 days ahead
  settings().sort_key = SortKey::area_tag;
  settings().sort_reverse = 1;
  // By date of last file these would come out as C, A, B; by tag reversed they are C, B, A, so the
  // order shows that the key was used.
  add({1, 8, 1997}, "B");
  add({1, 7, 1997}, "A");
  add({1, 6, 1997}, "C");
  add({22, 8, 1997}, "D");  // 5 days ahead: age -5 is not greater than -5
  const std::string text = print();
  // The newline before and the blank after make a one-letter tag match only as the first column of
  // a line, not inside a heading or file name.
  const auto at = [&](std::string_view tag) { return text.find("\n" + std::string(tag) + " "); };
  EXPECT_LT(at("C"), at("B"));
  EXPECT_LT(at("B"), at("A"));
  EXPECT_EQ(at("D"), std::string::npos);
}

TEST_F(Report, ListingsInFirstAppearanceOrderWithoutAKey) {
  settings().report_mode = ReportMode::by_area_and_uplink;
  // Z comes before A and 3:3/3 before 1:1/1, so sorting by tag or by address would turn the groups
  // round.
  add({1, 8, 1997}, "Z", 1, "ONE", {3, 3, 3, 0});
  add({2, 8, 1997}, "A", 2, "TWO", {1, 1, 1, 0});
  add({3, 8, 1997}, "Z", 3, "THREE", {1, 1, 1, 0});
  const std::string text = print();
  EXPECT_LT(text.find("Area: Z"), text.find("Area: A"));
  EXPECT_LT(text.find("Area: A"), text.find("UpLink: 3:3/3"));
  EXPECT_LT(text.find("UpLink: 3:3/3"), text.find("UpLink: 1:1/1"));
  // Both files belong to Z and keep the order they were added in, though A's file came between
  // them.
  EXPECT_LT(text.find("ONE"), text.find("THREE"));
}

}  // namespace
}  // namespace orven
