#include "plot/colours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

namespace orven {
namespace {

std::vector<Series> series_named(const std::vector<std::string>& names, bool with_other) {
  std::vector<Series> series;
  for (const std::string& name : names) series.push_back({name, false, 1, 1});
  if (with_other) series.push_back({std::string(OTHER_SERIES), true, 1, 1});
  return series;
}

std::string_view alone(const std::string& name) {
  return series_colours(series_named({name}, false))[0];
}

std::vector<std::string> tags(std::size_t from, std::size_t count) {
  std::vector<std::string> names;
  for (std::size_t k = from; k < from + count; ++k) names.push_back("AREA" + std::to_string(k));
  return names;
}

// A series takes the colour it has alone unless a busier series of the
// same chart holds it; no two drawn series look alike; "other" is the only
// grey.
void expect_the_rule(const std::vector<std::string>& names) {
  const std::vector<std::string_view> colours = series_colours(series_named(names, true));
  ASSERT_EQ(colours.size(), names.size() + 1);
  std::set<std::string_view> seen;
  for (std::size_t s = 0; s < names.size(); ++s) {
    EXPECT_NE(colours[s], OTHER_COLOUR) << names[s];
    EXPECT_TRUE(seen.insert(colours[s]).second) << names[s] << " repeats " << colours[s];
    if (colours[s] == alone(names[s])) continue;
    // Moved: only because a busier one holds its own colour.
    bool held = false;
    for (std::size_t b = 0; b < s; ++b) held = held || colours[b] == alone(names[s]);
    EXPECT_TRUE(held) << names[s];
  }
  EXPECT_EQ(colours.back(), OTHER_COLOUR);
  if (!names.empty()) {
    EXPECT_EQ(colours[0], alone(names[0]));
  }
}

TEST(Colours, FixedByTheNameAndApartWithinAChart) {
  for (const std::vector<std::string>& names :
       {tags(0, 1), tags(0, 8), tags(0, KEEP_MAX), tags(3, KEEP_MAX), tags(100, 13),
        std::vector<std::string>{"NODELIST", "2:5020/52.1", "R50.SOFT", "FILES"}}) {
    expect_the_rule(names);
  }
  // The same tag in charts of other sets: the same colour whenever no
  // busier series of that chart collides with it.
  const std::string_view nodelist = alone("NODELIST");
  std::size_t kept = 0;
  for (std::size_t from = 0; from < 200; from += 10) {
    std::vector<std::string> names = tags(from, 7);
    names.push_back("NODELIST");
    std::set<std::string_view> busier;
    const std::vector<std::string_view> colours = series_colours(series_named(names, false));
    for (std::size_t s = 0; s + 1 < names.size(); ++s) busier.insert(colours[s]);
    if (busier.count(nodelist) != 0) continue;
    EXPECT_EQ(colours.back(), nodelist) << from;
    ++kept;
  }
  EXPECT_GT(kept, 0u);
  // Trailing blanks of a tag are padding; the colours are the palette's.
  EXPECT_EQ(alone("NODELIST   "), nodelist);
  EXPECT_EQ(nodelist.size(), 7u);
  EXPECT_EQ(nodelist[0], '#');
}

TEST(Colours, ThePaletteHoldsNoGreyAndNoRepeat) {
  std::set<std::string_view> entries;
  for (std::size_t k = 0; k < PALETTE_SIZE; ++k) {
    const std::string_view c = palette_colour(k);
    EXPECT_TRUE(entries.insert(c).second) << c;
    // Told apart from other's grey: far from it in some channel.
    int apart = 0;
    for (std::size_t at = 1; at < 7; at += 2) {
      const int channel = std::stoi(std::string(c.substr(at, 2)), nullptr, 16);
      const int grey = std::stoi(std::string(OTHER_COLOUR.substr(at, 2)), nullptr, 16);
      apart = std::max(apart, std::abs(channel - grey));
    }
    EXPECT_GE(apart, 0x30) << c;
  }
  // Every entry is some name's first choice: the hash reaches them all.
  std::set<std::string_view> first;
  for (const std::string& name : tags(0, 400)) first.insert(alone(name));
  EXPECT_EQ(first.size(), PALETTE_SIZE);
}

}  // namespace
}  // namespace orven
