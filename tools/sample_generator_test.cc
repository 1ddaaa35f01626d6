#include "tools/sample_generator.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/day_calendar.h"
#include "common/field_words.h"

namespace orven::gen {
namespace {

std::vector<std::uint8_t> run(const GeneratorOptions& options) {
  std::vector<std::uint8_t> out;
  EXPECT_TRUE(generate(options, [&](const std::uint8_t* bytes, std::size_t n) {
    out.insert(out.end(), bytes, bytes + n);
    return true;
  }));
  return out;
}

TEST(SampleGenerator, SameSeedSameFileAndTheShapeAsked) {
  GeneratorOptions options;
  options.records = 20000;
  options.areas = 300;
  options.uplinks = 30;
  options.out_of_order = 0.01;
  const auto bytes = run(options);
  ASSERT_EQ(bytes.size(), options.records * STAT_REC_SIZE);
  EXPECT_EQ(run(options), bytes);
  options.seed = 2;
  EXPECT_NE(run(options), bytes);

  std::set<std::string> areas;
  std::set<std::uint64_t> uplinks;
  std::size_t backwards = 0;
  day_number previous = 0;
  bool has_point = false;
  for (std::size_t k = 0; k < bytes.size(); k += STAT_REC_SIZE) {
    stat_rec rec;
    decode_stat_rec(bytes.data() + k, rec);
    upper_case_tag(rec);
    areas.emplace(areatag_text(rec));
    uplinks.insert((std::uint64_t{rec.uplink.zone} << 48) | (std::uint64_t{rec.uplink.net} << 32) |
                   (std::uint64_t{rec.uplink.node} << 16) | rec.uplink.point);
    has_point = has_point || rec.uplink.point != 0;
    const day_number d = to_day_number(rec.received);
    EXPECT_GE(d, to_day_number(options.from));
    EXPECT_LE(d, to_day_number(options.to));
    if (d < previous) ++backwards;
    previous = d;
    EXPECT_FALSE(file_name_text(rec).empty());
    EXPECT_LT(file_name_text(rec).size(), FILE_NAME_SIZE);
    EXPECT_LT(areatag_text(rec).size(), AREATAG_SIZE);
  }
  EXPECT_GT(areas.size(), 200u);  // the long tail is rarely hit, but most areas appear
  EXPECT_LE(areas.size(), 300u);
  EXPECT_LE(uplinks.size(), 30u);
  EXPECT_TRUE(has_point);
  EXPECT_GT(backwards, 0u);        // a few records out of order ...
  EXPECT_LT(backwards, 2 * 200u);  // ... but only a few
}

// The benchmarks' skewed data sets must stay the files their past results
// were measured on: the default options' output, fixed by its FNV-1a hash.
TEST(SampleGenerator, SkewedSpreadIsTheDefaultAndUnchanged) {
  GeneratorOptions options;
  const auto bytes = run(options);
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const std::uint8_t b : bytes) hash = (hash ^ b) * 0x100000001b3ull;
  EXPECT_EQ(bytes.size(), 1000 * STAT_REC_SIZE);
  EXPECT_EQ(hash, 0x9481d237bc309783ull);
  options.spread = Spread::skewed;
  EXPECT_EQ(run(options), bytes);
}

// At the benchmark's density (about ten records of each area a week) every
// area turns up every week, and all areas and uplinks about equally often.
TEST(SampleGenerator, EvenSpreadDrawsAreasAndUplinksUniformly) {
  GeneratorOptions options;
  options.records = 200000;
  options.areas = 2000;
  options.uplinks = 300;
  options.from = {1, 1, 2015};
  options.to = {11, 3, 2015};  // ten weeks
  const auto skewed = run(options);
  options.spread = Spread::even;
  const auto bytes = run(options);
  ASSERT_EQ(bytes.size(), options.records * STAT_REC_SIZE);
  EXPECT_NE(bytes, skewed);
  EXPECT_EQ(run(options), bytes);

  std::map<std::string, std::size_t> areas;
  std::map<std::uint64_t, std::size_t> uplinks;
  std::set<std::pair<day_number, std::string>> area_weeks;
  std::size_t backwards = 0;
  day_number previous = 0;
  const day_number first = to_day_number(options.from);
  for (std::size_t k = 0; k < bytes.size(); k += STAT_REC_SIZE) {
    stat_rec rec;
    decode_stat_rec(bytes.data() + k, rec);
    upper_case_tag(rec);
    const std::string tag(areatag_text(rec));
    ++areas[tag];
    ++uplinks[(std::uint64_t{rec.uplink.zone} << 48) | (std::uint64_t{rec.uplink.net} << 32) |
              (std::uint64_t{rec.uplink.node} << 16) | rec.uplink.point];
    const day_number d = to_day_number(rec.received);
    ASSERT_GE(d, first);
    area_weeks.emplace(static_cast<day_number>((d - first) / 7), tag);
    if (d < previous) ++backwards;
    previous = d;
  }
  ASSERT_EQ(areas.size(), 2000u);
  ASSERT_EQ(uplinks.size(), 300u);
  for (const auto& [tag, n] : areas) {
    EXPECT_GT(n, 100 / 2) << tag;  // mean 100
    EXPECT_LT(n, 100 * 2) << tag;
  }
  for (const auto& [uplink, n] : uplinks) {
    EXPECT_GT(n, 666 / 2) << uplink;  // mean 666
    EXPECT_LT(n, 666 * 2) << uplink;
  }
  EXPECT_EQ(area_weeks.size(), 10 * 2000u);
  EXPECT_GT(backwards, 0u);  // dates as in the skewed spread
  EXPECT_LT(backwards, 2 * 400u);
}

}  // namespace
}  // namespace orven::gen
