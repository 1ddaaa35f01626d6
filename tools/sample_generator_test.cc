#include "tools/sample_generator.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace orven::gen
