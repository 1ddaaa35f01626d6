#include "common/record_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "common/text.h"
#include "tests/support/mem_env.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace orven {
namespace {

using testing::StatFile;
using testing::TempDir;

// Records whose tags, spellings, uplinks and dates vary from one to the next.
std::string varied_records(int n) {
  StatFile file;
  for (int k = 0; k < n; ++k) {
    std::string tag = (k % 7 == 0 ? "area." : "AREA.") + std::to_string(k * 37 % 501);
    if (k % 97 == 0) tag = std::string(40, 'x');  // fills the field: no NUL
    file.add({.uplink = {2, static_cast<std::uint16_t>(5000 + k % 13), 1, 0},
              .received = {static_cast<std::uint16_t>(1 + k / 500 % 28), 3, 1997},
              .size = static_cast<std::uint32_t>(k),
              .areatag = tag});
  }
  return file.bytes();
}

// What a scan tells of each record, by the groups' keys rather than their
// numbers (the numbers come in no particular order).
struct Seen {
  std::uint64_t index;
  std::uint32_t size;
  day_number day;
  std::string area;
  std::string uplink;
  bool masked;
  friend bool operator==(const Seen&, const Seen&) = default;
};

struct ScanResult {
  Status status;
  std::vector<Seen> records;
  std::size_t blocks = 0;
};

ScanResult scan(ReadableFile& file, std::uint64_t count, std::size_t workers,
                const MaskInfo& area_masks = {}, const MaskInfo& uplink_masks = {},
                std::size_t stop_after_blocks = SIZE_MAX) {
  KeyDirectory keys(area_masks, uplink_masks);
  ScanResult result;
  result.status =
      scan_records(file, count, keys, {true, true}, workers, [&](const ScannedBlock& b) {
        for (std::size_t k = 0; k < b.count; ++k) {
          const ScannedRecord& r = b.records[k];
          result.records.push_back(
              {b.first + k, r.size, r.day, std::string(keys.area(r.area).tag_text()),
               std::string(format_addr(keys.uplink(r.uplink).addr)), r.masked});
        }
        return ++result.blocks < stop_after_blocks;
      });
  return result;
}

std::unique_ptr<ReadableFile> open(const std::string& path) {
  Result<std::unique_ptr<ReadableFile>> file = Env::system().open_read(path, Sharing::share_all);
  EXPECT_TRUE(file) << path;
  return std::move(*file);
}

// Whatever the number of threads, every record in file order, each with
// its upper-cased tag, its uplink, its day and its size.
TEST(RecordScan, EveryRecordInFileOrderWhateverTheThreads) {
  TempDir dir;
  const int n = 11 * static_cast<int>(BLOCK_RECORDS) + 123;
  testing::write_file(dir.file("ORVEN.STA"), varied_records(n));
  const ScanResult one = scan(*open(dir.file("ORVEN.STA")), n, 1);
  ASSERT_TRUE(one.status);
  ASSERT_EQ(one.records.size(), static_cast<std::size_t>(n));
  for (int k : {0, 1, 7, 97, n - 1}) {
    const Seen& seen = one.records[static_cast<std::size_t>(k)];
    EXPECT_EQ(seen.index, static_cast<std::uint64_t>(k));
    EXPECT_EQ(seen.size, static_cast<std::uint32_t>(k));
    EXPECT_EQ(seen.day, to_day_number({static_cast<std::uint16_t>(1 + k / 500 % 28), 3, 1997}));
    EXPECT_EQ(seen.area,
              k % 97 == 0 ? std::string(40, 'X') : "AREA." + std::to_string(k * 37 % 501));
    EXPECT_EQ(seen.uplink, "2:" + std::to_string(5000 + k % 13) + "/1");
  }
  for (const std::size_t workers : {std::size_t{2}, std::size_t{3}, std::size_t{8}}) {
    const ScanResult many = scan(*open(dir.file("ORVEN.STA")), n, workers);
    ASSERT_TRUE(many.status) << workers;
    EXPECT_EQ(many.records, one.records) << workers;
  }
}

// Thousands of areas, met again and again, each keep one number while the
// index of the keys grows from a small one to big ones, whatever the threads.
TEST(RecordScan, ManyAreasKeepTheirNumbersAsTheIndexGrows) {
  constexpr int AREAS = 40000;
  StatFile file;
  for (int round = 0; round < 2; ++round) {
    for (int a = 0; a < AREAS; ++a) {
      file.add({.areatag = "Area." + std::to_string(a * 7919 % AREAS)});
    }
  }
  TempDir dir;
  testing::write_file(dir.file("ORVEN.STA"), file.bytes());
  for (const std::size_t workers : {std::size_t{1}, std::size_t{4}}) {
    const ScanResult result = scan(*open(dir.file("ORVEN.STA")), 2 * AREAS, workers);
    ASSERT_TRUE(result.status) << workers;
    ASSERT_EQ(result.records.size(), 2u * AREAS) << workers;
    for (std::size_t k = 0; k < result.records.size(); ++k) {
      ASSERT_EQ(result.records[k].area, "AREA." + std::to_string(k % AREAS * 7919 % AREAS))
          << workers << " " << k;
    }
  }
}

// Tags alike in their first sixteen characters, or alike but for their
// case, are told apart or found the same as their texts say.
TEST(RecordScan, AreasByTheirWholeUpperCasedTags) {
  const std::vector<std::string> tags = {"ABCDEFGHIJKLMNOP",  "ABCDEFGHIJKLMNOPQ",
                                         "abcdefghijklmnopq", "ABCDEFGHIJKLMNOPR",
                                         "abcdefghijklmnop",  std::string(40, 'A')};
  StatFile file;
  for (int round = 0; round < 3; ++round) {
    for (const std::string& tag : tags) file.add({.areatag = tag});
  }
  TempDir dir;
  testing::write_file(dir.file("ORVEN.STA"), file.bytes());
  MaskInfo none;
  KeyDirectory keys(none, none);
  std::vector<std::uint32_t> ids;
  ASSERT_TRUE(scan_records(*open(dir.file("ORVEN.STA")), 3 * tags.size(), keys, {true, false}, 1,
                           [&](const ScannedBlock& b) {
                             for (std::size_t k = 0; k < b.count; ++k)
                               ids.push_back(b.records[k].area);
                             return true;
                           }));
  ASSERT_EQ(ids.size(), 3 * tags.size());
  for (std::size_t k = 0; k < ids.size(); ++k) {
    EXPECT_EQ(ids[k], ids[k % tags.size()]) << k;
    std::string upper = tags[k % tags.size()];
    upper_case_ascii(upper);
    EXPECT_EQ(keys.area(ids[k]).tag_text(), upper) << k;
  }
  EXPECT_EQ(ids[1], ids[2]);
  EXPECT_EQ(ids[0], ids[4]);
  for (const std::size_t a : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{5}}) {
    for (const std::size_t b : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{5}}) {
      if (a != b) {
        EXPECT_NE(ids[a], ids[b]) << a << " " << b;
      }
    }
  }
}

// Each group's verdict comes from the masks, whichever thread met it first.
TEST(RecordScan, MasksJudgeEachRecordByItsGroups) {
  TempDir dir;
  const int n = 5 * static_cast<int>(BLOCK_RECORDS);
  testing::write_file(dir.file("ORVEN.STA"), varied_records(n));
  MaskInfo areas;
  MaskInfo uplinks;
  add_mask(areas, "AREA.1*");
  add_mask(uplinks, "2:500?/*");
  const ScanResult result = scan(*open(dir.file("ORVEN.STA")), n, 4, areas, uplinks);
  ASSERT_TRUE(result.status);
  ASSERT_EQ(result.records.size(), static_cast<std::size_t>(n));
  for (const Seen& seen : result.records) {
    EXPECT_EQ(seen.masked, !matches_any(areas, seen.area) || !matches_any(uplinks, seen.uplink))
        << seen.index;
  }
}

TEST(RecordScan, StopsWhereTheTakerOrTheFileEnds) {
  TempDir dir;
  const int n = 6 * static_cast<int>(BLOCK_RECORDS);
  // The file was cut inside a record after it was measured.
  testing::write_file(dir.file("ORVEN.STA"),
                      varied_records(n).substr(0, 4000 * STAT_REC_SIZE + 30));
  for (const std::size_t workers : {std::size_t{1}, std::size_t{4}}) {
    const ScanResult cut = scan(*open(dir.file("ORVEN.STA")), n, workers);
    EXPECT_TRUE(cut.status) << workers;
    EXPECT_EQ(cut.records.size(), 4000u) << workers;
    const ScanResult stopped = scan(*open(dir.file("ORVEN.STA")), n, workers, {}, {}, 2);
    EXPECT_TRUE(stopped.status) << workers;
    EXPECT_EQ(stopped.blocks, 2u) << workers;
    EXPECT_EQ(stopped.records.size(), 2 * BLOCK_RECORDS) << workers;
  }
}

// Each thread writes the text of its blocks' records with a writer of its
// own; every record's text comes with its block.
TEST(RecordScan, TextOfEveryRecordWhateverTheThreads) {
  class SizeText final : public RecordText {
   public:
    char* write(const std::uint8_t* raw, char* out) override {
      const std::string text = std::to_string(load_u32(raw + stat_rec_offset::size)) + ";";
      return std::copy(text.begin(), text.end(), out);
    }
  };
  const TextMaker maker{16, [] { return std::make_unique<SizeText>(); }};
  TempDir dir;
  const int n = 7 * static_cast<int>(BLOCK_RECORDS) + 5;
  testing::write_file(dir.file("ORVEN.STA"), varied_records(n));
  std::string expected;
  for (int k = 0; k < n; ++k) expected += std::to_string(k) + ";";
  for (const std::size_t workers : {std::size_t{1}, std::size_t{5}}) {
    MaskInfo none;
    KeyDirectory keys(none, none);
    std::string text;
    const Status status = scan_records(
        *open(dir.file("ORVEN.STA")), n, keys, {}, workers,
        [&](const ScannedBlock& b) {
          for (std::size_t k = 0; k < b.count; ++k) text += b.text_of(k);
          return true;
        },
        &maker);
    ASSERT_TRUE(status) << workers;
    EXPECT_EQ(text, expected) << workers;
  }
}

// A file that cannot be read a second time side by side is read on one
// thread; its failed read ends the records with the failure.
TEST(RecordScan, AFailedReadEndsTheRecordsBeforeIt) {
  testing::MemEnv env;
  env.files["ORVEN.STA"] = varied_records(3 * static_cast<int>(BLOCK_RECORDS));
  env.fail_read = 2;
  Result<std::unique_ptr<ReadableFile>> file = env.open_read("ORVEN.STA", Sharing::share_all);
  ASSERT_TRUE(file);
  const ScanResult result = scan(**file, 3 * BLOCK_RECORDS, 8);
  EXPECT_EQ(result.status.number(), EIO);
  EXPECT_EQ(result.records.size(), BLOCK_RECORDS);
}

}  // namespace
}  // namespace orven
