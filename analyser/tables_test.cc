#include "analyser/tables.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "analyser/run_state.h"
#include "common/field_words.h"
#include "tests/support/analyser_profile.h"
#include "tests/support/mem_env.h"
#include "tests/support/records.h"

namespace orven {
namespace {

using testing::make_record;

// The tables take the tag's length from their caller, who has it at hand.
std::uint32_t add(AreaTable& table, const stat_rec& rec, Keep keep) {
  return table.add(rec, keep, areatag_length(rec));
}
void add(UplinkTable& table, const stat_rec& rec, bool keep_files) {
  table.add(rec, keep_files, areatag_length(rec));
}

// The queue's files, oldest first.
template <class T>
std::vector<T> files_of(const file_queue<T>& queue) {
  std::vector<T> files;
  queue.for_each_run([&](const FileChunk<T>* chunk, std::size_t first, std::size_t n) {
    for (std::size_t k = first; k < first + n; ++k) files.push_back(chunk->at(k));
  });
  return files;
}

std::vector<std::string> tags_of(const AreaTable& table) {
  std::vector<std::string> tags;
  for (const sorted_by_area& e : table.entries()) tags.emplace_back(e.tag_text());
  return tags;
}

TEST(AreaTable, FirstAppearanceOrderAndFileOrder) {
  AreaTable table;
  add(table,
      make_record({.received = {1, 3, 1997}, .size = 100, .file_name = "ONE", .areatag = "A"}),
      Keep::every_file);
  add(table,
      make_record({.received = {2, 3, 1997}, .size = 200, .file_name = "TWO", .areatag = "B"}),
      Keep::every_file);
  add(table,
      make_record({.uplink = {1, 2, 3, 4},
                   .received = {3, 3, 1997},
                   .size = 300,
                   .file_name = "THREE",
                   .areatag = "A"}),
      Keep::every_file);
  ASSERT_EQ(tags_of(table), (std::vector<std::string>{"A", "B"}));
  const sorted_by_area& a = table.entries()[0];
  EXPECT_EQ(a.count, 2u);
  EXPECT_EQ(a.total, 400u);
  EXPECT_EQ(table.files_of(0).files.newest().size, 300u);
  const std::vector<file_rec_node> files = files_of(table.files_of(0).files);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].size, 100u);
  const file_rec_node& second = files[1];
  EXPECT_EQ(second.uplink, (node_addr{1, 2, 3, 4}));
  EXPECT_EQ(second.received, (rec_date{3, 3, 1997}));
  EXPECT_EQ(field_text(second.file_name.data(), FILE_NAME_SIZE), "THREE");
}

TEST(AreaTable, KeyIsTheTextUpToItsNul) {
  AreaTable table;
  stat_rec junk = make_record({.areatag = "AREA"});
  junk.areatag[10] = 'x';  // behind the NUL: not part of the tag
  add(table, make_record({.areatag = "AREA"}), Keep::nothing);
  add(table, junk, Keep::nothing);
  // A trailing blank belongs to the tag; a tag filling the field has no NUL.
  add(table, make_record({.areatag = "AREA "}), Keep::nothing);
  add(table, make_record({.areatag = std::string(40, 'L')}), Keep::nothing);
  add(table, make_record({.areatag = std::string(39, 'L')}), Keep::nothing);
  add(table, make_record({.areatag = std::string(40, 'L')}), Keep::nothing);
  EXPECT_EQ(tags_of(table), (std::vector<std::string>{"AREA", "AREA ", std::string(40, 'L'),
                                                      std::string(39, 'L')}));
  EXPECT_EQ(table.entries()[0].count, 2u);
  EXPECT_EQ(table.entries()[2].count, 2u);
}

TEST(AreaTable, GrowsPastTheOld1024EntriesKeepingOrderAndCounts) {
  AreaTable table;
  std::map<std::string, std::uint64_t> counts;
  // 5000 tags, each seen 1 to 3 times, interleaved.
  for (int round = 0; round < 3; ++round) {
    for (int k = 0; k < 5000; ++k) {
      if (k % 3 < round) continue;
      const std::string tag = "AREA" + std::to_string(k);
      add(table, make_record({.size = static_cast<std::uint32_t>(k), .areatag = tag}),
          Keep::nothing);
      ++counts[tag];
    }
  }
  ASSERT_EQ(table.count(), 5000u);
  for (int k = 0; k < 5000; ++k) {
    const sorted_by_area& e = table.entries()[static_cast<std::size_t>(k)];
    ASSERT_EQ(e.tag_text(), "AREA" + std::to_string(k));
    EXPECT_EQ(e.count, counts[std::string(e.tag_text())]);
    EXPECT_EQ(e.total, e.count * static_cast<std::uint64_t>(k));
    EXPECT_TRUE(table.files_of(static_cast<std::size_t>(k)).files.empty())
        << "no files kept in total statistics mode";
  }
}

TEST(AreaTable, CountsAndTotalsAreSixtyFourBit) {
  AreaTable table;
  for (int k = 0; k < 70000; ++k) {
    add(table, make_record({.size = 4000000000u, .areatag = "BIG"}),
        k < 3 ? Keep::every_file : Keep::nothing);
  }
  const sorted_by_area& e = table.entries()[0];
  EXPECT_EQ(e.count, 70000u);
  EXPECT_EQ(e.total, 70000u * 4000000000ull);
  EXPECT_EQ(table.files_of(0).files.size(), 3u);
}

TEST(AreaTable, LastFileOnlyForTheNoTrafficReport) {
  AreaTable table;
  add(table, make_record({.received = {9, 3, 1997}, .file_name = "FIRST", .areatag = "A"}),
      Keep::last_file);
  add(table, make_record({.received = {1, 3, 1997}, .file_name = "SECOND", .areatag = "A"}),
      Keep::last_file);
  EXPECT_EQ(table.entries()[0].count, 2u);
  const area_files& kept = table.files_of(0);
  EXPECT_TRUE(kept.files.empty());
  EXPECT_EQ(field_text(kept.last_file.file_name.data(), FILE_NAME_SIZE), "SECOND")
      << "the last in file order, not the latest date";
}

TEST(AreaTable, ClearStartsAfresh) {
  AreaTable table;
  for (int k = 0; k < 3000; ++k) {
    add(table, make_record({.areatag = "T" + std::to_string(k)}), Keep::every_file);
  }
  table.clear();
  EXPECT_EQ(table.count(), 0u);
  add(table, make_record({.areatag = "T5"}), Keep::every_file);
  ASSERT_EQ(table.count(), 1u);
  EXPECT_EQ(table.entries()[0].count, 1u);
  EXPECT_EQ(table.files_of(0).files.size(), 1u);
}

TEST(FileQueue, KeepsFileOrderAcrossChunks) {
  AreaTable table;
  const int n = 10 * static_cast<int>(CHUNK_ITEMS) + 5;
  for (int k = 0; k < n; ++k) {
    for (const char* tag : {"ONE", "TWO"}) {
      add(table, make_record({.size = static_cast<std::uint32_t>(k), .areatag = tag}),
          Keep::every_file);
    }
    ASSERT_EQ(table.files_of(0).files.newest().size, static_cast<std::uint32_t>(k));
  }
  for (std::size_t e = 0; e < table.count(); ++e) {
    const std::vector<file_rec_node> files = files_of(table.files_of(e).files);
    ASSERT_EQ(files.size(), static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
      ASSERT_EQ(files[static_cast<std::size_t>(k)].size, static_cast<std::uint32_t>(k));
    }
  }
}

TEST(UplinkTable, OneEntryPerAddressWithItsFiles) {
  UplinkTable table;
  add(table, make_record({.uplink = {1, 2, 3, 0}, .size = 10, .areatag = "TAG1"}), true);
  add(table, make_record({.uplink = {1, 2, 3, 4}, .size = 20, .areatag = "TAG2"}), true);
  add(table, make_record({.uplink = {1, 2, 3, 0}, .size = 30, .areatag = "TAG3"}), true);
  add(table, make_record({.uplink = {2, 2, 3, 0}, .size = 40, .areatag = "TAG4"}), true);
  ASSERT_EQ(table.count(), 3u);
  EXPECT_EQ(table.entries()[0].uplink, (node_addr{1, 2, 3, 0}));
  EXPECT_EQ(table.entries()[1].uplink, (node_addr{1, 2, 3, 4}));
  EXPECT_EQ(table.entries()[2].uplink, (node_addr{2, 2, 3, 0}));
  sorted_by_node& first = table.entries()[0];
  EXPECT_EQ(first.count, 2u);
  EXPECT_EQ(first.total, 40u);
  const std::vector<file_rec_area> files = files_of(first.files);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(table.area_tag(files[0]), "TAG1");
  EXPECT_EQ(files[1].size, 30u);
}

TEST(UplinkTable, QueuedFilesNameTheirAreasThroughTheTable) {
  UplinkTable table;
  for (int round = 0; round < 2; ++round) {
    add(table, make_record({.uplink = {1, 2, 3, 0}, .areatag = "BETA"}), true);
    add(table, make_record({.uplink = {1, 2, 3, 4}, .areatag = "ALPHA"}), true);
    add(table, make_record({.uplink = {1, 2, 3, 0}, .areatag = "ALPHA"}), true);
    add(table, make_record({.uplink = {1, 2, 3, 0}, .areatag = std::string(40, 'L')}), true);
    ASSERT_EQ(table.count(), 2u);
    std::vector<std::string> tags;
    for (sorted_by_node& e : table.entries()) {
      for (const file_rec_area& f : files_of(e.files)) tags.emplace_back(table.area_tag(f));
    }
    EXPECT_EQ(tags, (std::vector<std::string>{"BETA", "ALPHA", std::string(40, 'L'), "ALPHA"}));
    table.clear();  // the next period numbers its tags afresh
  }
}

TEST(UplinkTable, FilesNamedThroughAnAreaTableGiveItsTags) {
  // Both listings: the area table numbers the areas, the uplink table's
  // files name them by those numbers; a later period starts afresh.
  AreaTable areas;
  UplinkTable table;
  for (int round = 0; round < 2; ++round) {
    for (const char* tag : {"BETA", "ALPHA", "BETA", "GAMMA"}) {
      const stat_rec rec =
          make_record({.uplink = {1, 2, 3, static_cast<std::uint16_t>(round)}, .areatag = tag});
      table.add(rec, areas, add(areas, rec, Keep::every_file));
    }
    std::vector<std::string> tags;
    for (const file_rec_area& f : files_of(table.entries()[0].files)) {
      tags.emplace_back(table.area_tag(f));
    }
    EXPECT_EQ(tags, (std::vector<std::string>{"BETA", "ALPHA", "BETA", "GAMMA"}));
    table.clear();
    areas.clear();
  }
}

TEST(UplinkTable, ManyAddressesFoundAgain) {
  UplinkTable table;
  for (int round = 0; round < 2; ++round) {
    for (std::uint16_t k = 0; k < 3000; ++k) {
      const node_addr uplink{static_cast<std::uint16_t>(k % 7), k,
                             static_cast<std::uint16_t>(k / 3), static_cast<std::uint16_t>(k % 2)};
      add(table, make_record({.uplink = uplink, .areatag = "X"}), false);
    }
  }
  ASSERT_EQ(table.count(), 3000u);
  for (const sorted_by_node& e : table.entries()) ASSERT_EQ(e.count, 2u);
}

TEST(FreeTables, EmptiesBothAndClosesOnlyANamedReportFile) {
  const Profile profile = testing::test_profile();
  for (const bool named : {false, true}) {
    RunState state(profile);
    testing::StringFile file_;
    testing::StringFile* file = &file_;
    state.out_stream.attach(std::make_unique<testing::ForwardFile>(file_));
    if (named) state.settings.out_name = "report.txt";
    const stat_rec rec = make_record({.areatag = "A"});
    add_to_areas(state, rec, areatag_length(rec));
    add_to_uplinks(state, rec, areatag_length(rec));
    state.out_stream.put("partial");
    free_tables(state);
    EXPECT_EQ(state.area_table.count(), 0u);
    EXPECT_EQ(state.uplink_table.count(), 0u);
    EXPECT_EQ(file->closes(), named ? 1 : 0);
    EXPECT_EQ(file->text(), named ? "partial" : "");
    state.out_stream.close();
  }
}

}  // namespace
}  // namespace orven
