/*
 * Checks the area and uplink tables on their own, without periods or masks. The Records helper
 * encodes a record, scans it back so that its tag and address get group numbers from the shared
 * key directory, and adds it to a table under a running file index. Tests then compare entries,
 * which stand in order of first appearance, with their counts, totals and kept file indices. The
 * file queues are read back through files_of(), across chunk borders and for every gap width. The
 * final test covers free_tables(), with and without a named report file.
 */
#include "analyser/tables.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "analyser/run_state.h"
#include "common/field_words.h"
#include "common/key_directory.h"
#include "common/record_scan.h"
#include "tests/support/held_records.h"
#include "tests/support/mem_env.h"
#include "tests/support/records.h"

namespace orven {
namespace {

using testing::make_record;

// Records decoded as the scan decodes them, numbered in the order given:
// the tables see numbered groups and the records' indices.
class Records {
 public:
  // Goes through the raw bytes and the real scanner, so the tag is upper-cased and cut at its NUL,
  // and the record carries the group numbers that the tables look up.
  ScannedRecord scan(const stat_rec& rec) {
    std::uint8_t raw[STAT_REC_SIZE];
    encode_stat_rec(rec, raw);
    ScannedRecord r;
    scanner_.scan(raw, 1, &r);
    return r;
  }
  void add(AreaTable& table, const stat_rec& rec, bool keep_file) {
    const ScannedRecord r = scan(rec);
    // The index advances with every add, to whichever table, so a test that fills two tables from
    // one Records must reset it to give both the same number.
    table.add(r.area, keys, keep_file, r.size, next_++);
  }
  void add(UplinkTable& table, const stat_rec& rec, bool keep_files) {
    const ScannedRecord r = scan(rec);
    table.add(r.uplink, keys, keep_files, r.size, next_++);
  }

  // The number that the next record added gets.
  void number_next(record_index index) { next_ = index; }

  // Must stay declared before keys, which refers to it; keys in turn must come before scanner_,
  // which numbers its groups there.
  MaskInfo no_masks;
  KeyDirectory keys{no_masks, no_masks};

 private:
  // Areas and uplinks are both numbered, so that one scanned record can serve either kind of
  // table.
  RecordScanner scanner_{keys, {true, true}};
  record_index next_ = 0;
};

// The queue's files, oldest first.
std::vector<record_index> files_of(const file_queue& queue) {
  std::vector<record_index> files;
  // A chunk stores its files packed, so each run is read out into a buffer of n numbers and then
  // appended; the result is in file order because the runs come oldest first.
  queue.for_each_run([&](const FileChunk* chunk, std::size_t n) {
    std::vector<record_index> run(n);
    chunk->read(n, run.data());
    files.insert(files.end(), run.begin(), run.end());
  });
  return files;
}

std::vector<std::string> tags_of(const AreaTable& table) {
  std::vector<std::string> tags;
  for (const sorted_by_area& e : table.entries()) tags.emplace_back(e.tag_text());
  return tags;
}

TEST(AreaTable, FirstAppearanceOrderAndFileOrder) {
  Records records;
  AreaTable table;
  records.add(table, make_record({.size = 100, .areatag = "A"}), true);
  records.add(table, make_record({.size = 200, .areatag = "B"}), true);
  // The scan upper-cases "a", so this record joins the first entry: total 100 + 300, files 0 and
  // 2.
  records.add(table, make_record({.size = 300, .areatag = "a"}), true);
  ASSERT_EQ(tags_of(table), (std::vector<std::string>{"A", "B"}));
  const sorted_by_area& a = table.entries()[0];
  EXPECT_EQ(a.count, 2u);
  EXPECT_EQ(a.total, 400u);
  EXPECT_EQ(files_of(table.files_of(0).files), (std::vector<record_index>{0, 2}));
  EXPECT_EQ(files_of(table.files_of(1).files), (std::vector<record_index>{1}));
}

TEST(AreaTable, KeyIsTheTextUpToItsNul) {
  Records records;
  AreaTable table;
  stat_rec junk = make_record({.areatag = "AREA"});
  junk.areatag[10] = 'x';  // behind the NUL: not part of the tag
  records.add(table, make_record({.areatag = "AREA"}), false);
  records.add(table, junk, false);
  // A trailing blank belongs to the tag; a tag filling the field has no NUL.
  records.add(table, make_record({.areatag = "AREA "}), false);
  // 40 characters fill the field; the tag of 39 below must stay a separate group, and the second
  // tag of 40 must find this one again.
  records.add(table, make_record({.areatag = std::string(40, 'L')}), false);
  records.add(table, make_record({.areatag = std::string(39, 'L')}), false);
  records.add(table, make_record({.areatag = std::string(40, 'L')}), false);
  EXPECT_EQ(tags_of(table), (std::vector<std::string>{"AREA", "AREA ", std::string(40, 'L'),
                                                      std::string(39, 'L')}));
  EXPECT_EQ(table.entries()[0].count, 2u);
  EXPECT_EQ(table.entries()[2].count, 2u);
}

TEST(AreaTable, ManyAreasKeepOrderAndCounts) {
  Records records;
  AreaTable table;
  std::map<std::string, std::uint64_t> counts;
  // 5000 tags, each seen 1 to 3 times, interleaved.
  for (int round = 0; round < 3; ++round) {
    for (int k = 0; k < 5000; ++k) {
      // Tags with k % 3 equal to 0 are added in round 0 only, those with 1 in two rounds and those
      // with 2 in all three. Round 0 adds every tag, so entry k belongs to AREAk.
      if (k % 3 < round) continue;
      const std::string tag = "AREA" + std::to_string(k);
      records.add(table, make_record({.size = static_cast<std::uint32_t>(k), .areatag = tag}),
                  false);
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
  Records records;
  AreaTable table;
  for (int k = 0; k < 70000; ++k) {
    // Only the first three adds keep their file, while all 70000 are counted: the flag holds for a
    // single add, not for the entry. The count is past 16 bits and the total, 280 million million,
    // far past 32.
    records.add(table, make_record({.size = 4000000000u, .areatag = "BIG"}), k < 3);
  }
  const sorted_by_area& e = table.entries()[0];
  EXPECT_EQ(e.count, 70000u);
  EXPECT_EQ(e.total, 70000u * 4000000000ull);
  EXPECT_EQ(table.files_of(0).files.size(), 3u);
}

TEST(AreaTable, LastFileOnlyForTheNoTrafficReport) {
  Records records;
  AreaTable table;
  records.add(table, make_record({.received = {9, 3, 1997}, .areatag = "A"}), false);
  records.add(table, make_record({.received = {1, 3, 1997}, .areatag = "A"}), false);
  EXPECT_EQ(table.entries()[0].count, 2u);
  EXPECT_TRUE(table.files_of(0).files.empty());
  // No file is queued here, yet the entry still remembers the index of its latest record; index 1
  // is dated 1 March, before the 9 March of index 0.
  EXPECT_EQ(table.last_file(0), 1u) << "the last in file order, not the latest date";
}

// Each period numbers its entries afresh, whatever the groups' numbers.
TEST(AreaTable, ClearStartsAfresh) {
  Records records;
  AreaTable table;
  for (int k = 0; k < 3000; ++k) {
    records.add(table, make_record({.areatag = "T" + std::to_string(k)}), true);
  }
  // The tables forget their entries but the key directory keeps its numbers: T5 and T2999 return
  // with their old group numbers and must get entries 0 and 1.
  table.clear();
  EXPECT_EQ(table.count(), 0u);
  records.add(table, make_record({.areatag = "T5"}), true);
  records.add(table, make_record({.areatag = "T2999"}), true);
  records.add(table, make_record({.areatag = "T5"}), true);
  EXPECT_EQ(tags_of(table), (std::vector<std::string>{"T5", "T2999"}));
  EXPECT_EQ(table.entries()[0].count, 2u);
  // The file index runs on over the clear: the 3000 records before it took 0 to 2999, so T5 has
  // 3000 and 3002.
  EXPECT_EQ(files_of(table.files_of(0).files), (std::vector<record_index>{3000, 3002}));
}

TEST(FileQueue, KeepsFileOrderAcrossChunks) {
  Records records;
  AreaTable table;
  // Ten chunks' worth and five more, so that each queue crosses chunk borders several times and
  // does not end on one.
  const int n = 10 * static_cast<int>(CHUNK_FILES) + 5;
  for (int k = 0; k < n; ++k) {
    // The two tags take turns, so both queues grow side by side: ONE gets the even indices 2k and
    // TWO the odd ones 2k + 1.
    for (const char* tag : {"ONE", "TWO"}) {
      records.add(table, make_record({.areatag = tag}), true);
    }
    ASSERT_EQ(table.files_of(0).files.newest(), static_cast<record_index>(2 * k));
  }
  for (std::size_t e = 0; e < table.count(); ++e) {
    const std::vector<record_index> files = files_of(table.files_of(e).files);
    ASSERT_EQ(files.size(), static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
      ASSERT_EQ(files[static_cast<std::size_t>(k)], 2 * static_cast<record_index>(k) + e);
    }
  }
}

TEST(UplinkTable, OneEntryPerAddressWithItsFilesAndTheirAreas) {
  Records records;
  UplinkTable table;
  records.add(table, make_record({.uplink = {1, 2, 3, 0}, .size = 10, .areatag = "TAG1"}), true);
  // Differs from the first address in its point alone, and the last one differs in its zone alone;
  // each must get an entry of its own.
  records.add(table, make_record({.uplink = {1, 2, 3, 4}, .size = 20, .areatag = "TAG2"}), true);
  records.add(table, make_record({.uplink = {1, 2, 3, 0}, .size = 30, .areatag = "tag3"}), true);
  records.add(table, make_record({.uplink = {2, 2, 3, 0}, .size = 40, .areatag = "TAG4"}), true);
  ASSERT_EQ(table.count(), 3u);
  EXPECT_EQ(table.entries()[0].uplink, (node_addr{1, 2, 3, 0}));
  EXPECT_EQ(table.entries()[1].uplink, (node_addr{1, 2, 3, 4}));
  EXPECT_EQ(table.entries()[2].uplink, (node_addr{2, 2, 3, 0}));
  sorted_by_node& first = table.entries()[0];
  EXPECT_EQ(first.count, 2u);
  EXPECT_EQ(first.total, 40u);
  EXPECT_EQ(files_of(first.files), (std::vector<record_index>{0, 2}));
}

// A queue keeps the gap from each file to the one before it in one, two,
// three or eight bytes: gaps on both sides of each width's limit, in runs
// that cross chunks, and numbers far past what four bytes hold.
TEST(FileQueue, KeepsEveryGapOnBothSidesOfEachWidth) {
  Records records;
  AreaTable areas;
  UplinkTable uplinks;
  const stat_rec rec = make_record({.size = 7, .areatag = "tag"});
  // The widths change at 2^6, 2^14 and 2^22, so 63 and 64, 16383 and 16384, 4194303 and 4194304
  // stand on either side of a limit; 2^40 needs the widest form.
  const std::uint64_t edges[] = {1, 63, 64, 16383, 16384, 4194303, 4194304, 1ull << 40};
  std::vector<record_index> kept{0};
  std::uint64_t seed = 1;
  for (int k = 0; k < 5000; ++k) {
    // A fixed start makes the sequence the same in every run; the multiplication is meant to wrap
    // at 64 bits.
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // Mostly the gaps a large group has, each edge now and then.
    const std::uint64_t gap = (seed >> 60) < 12 ? 1 + (seed >> 33) % 200 : edges[(seed >> 40) % 8];
    kept.push_back(kept.back() + gap);
  }
  kept.push_back(kept.back() + (1ull << 56));
  for (const record_index n : kept) {
    // Set again before each add, because the add to the first table has already moved the index
    // on.
    records.number_next(n);
    records.add(areas, rec, true);
    records.number_next(n);
    records.add(uplinks, rec, true);
  }
  EXPECT_EQ(files_of(areas.files_of(0).files), kept);
  EXPECT_EQ(files_of(uplinks.entries()[0].files), kept);
  EXPECT_EQ(areas.files_of(0).files.newest(), kept.back());
  EXPECT_EQ(areas.entries()[0].count, kept.size());
  EXPECT_EQ(uplinks.entries()[0].count, kept.size());
}

TEST(UplinkTable, ManyAddressesFoundAgain) {
  Records records;
  UplinkTable table;
  for (int round = 0; round < 2; ++round) {
    for (std::uint16_t k = 0; k < 3000; ++k) {
      // The net is k itself, so all 3000 addresses differ however the other parts repeat; the
      // second round must find each entry again.
      const node_addr uplink{static_cast<std::uint16_t>(k % 7), k,
                             static_cast<std::uint16_t>(k / 3), static_cast<std::uint16_t>(k % 2)};
      records.add(table, make_record({.uplink = uplink, .areatag = "X"}), false);
    }
  }
  ASSERT_EQ(table.count(), 3000u);
  for (const sorted_by_node& e : table.entries()) ASSERT_EQ(e.count, 2u);
}

TEST(FreeTables, EmptiesBothAndClosesOnlyANamedReportFile) {
  for (const bool named : {false, true}) {
    const Options options;
    RunState state(options);
    testing::StringFile file_;
    // The stream owns only a forwarding file, so file_ can still be asked for its text and closes
    // after the stream has closed.
    testing::StringFile* file = &file_;
    state.out_stream.attach(std::make_unique<testing::ForwardFile>(file_));
    state.report_file_open = named;
    // The empty tag and address are numbered first, since the blank records added below are looked
    // up by group number.
    state.keys.area_id(area_key{}, 0, 0);
    state.keys.uplink_id(node_addr{}, 0);
    testing::add_to_areas(options.settings, state, ScannedRecord{}, 0);
    testing::add_to_uplinks(options.settings, state, ScannedRecord{}, 0);
    // Stays in the stream's buffer until something writes it out, so the text shows whether
    // free_tables() closed the stream.
    state.out_stream.put("partial");
    free_tables(state);
    EXPECT_EQ(state.area_table.count(), 0u);
    EXPECT_EQ(state.uplink_table.count(), 0u);
    EXPECT_EQ(file->closes(), named ? 1 : 0);
    EXPECT_EQ(file->text(), named ? "partial" : "");
    // state is destroyed after file_, so an unnamed report's stream must be closed here, while the
    // file it forwards to still exists.
    state.out_stream.close();
  }
}

}  // namespace
}  // namespace orven
