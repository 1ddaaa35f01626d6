/*
 * Pins down wild_match() in two ways, with a table of hand-written verdicts and with random masks
 * on which a second matcher must agree. Both matchers go through the table first, so the random
 * comparison rests on a reference held to the same end rule. The remaining tests cover masks with
 * many stars and the mask lists, whose lookups rely on wild_match().
 */
#include "common/wild_match.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/wild_match_reference.h"

namespace orven {
namespace {

struct MatchCase {
  const char* mask;
  const char* text;
  bool match;
};

TEST(WildMatch, RuleTable) {
  // The last two rows show the end rule: "AXBY" is used up with two stars left, so it fails, while
  // in "AXBYC" the C is still there when the stars are reached and they take it.
  const MatchCase cases[] = {
      {"*", "", true},
      {"*", "ANY TEXT", true},
      {"", "", true},
      {"", "A", false},
      {"A*", "A", true},
      {"A*B", "A", false},
      {"**", "X", true},
      {"**", "NODELIST", true},
      {"**", "", false},
      {"A**", "A", false},
      {"A**", "AB", true},
      {"?", "", false},
      {"?", "A", true},
      {"??", "A", false},
      {"*.ZIP", "FILE.ZIP", true},
      {"*.ZIP", "FILE.ZIPX", false},
      {"2:450/*", "2:450/52.1", true},
      {"2:450/52", "2:450/52.1", false},
      {"NODE*", "NODELIST", true},
      {"*LIST", "NODELIST", true},
      {"*A*", "A", true},
      {"*A", "BAB", false},
      {"A?C", "ABC", true},
      {"a*", "A", false},
      {"*X*Y*", "AXBYC", true},
      {"*X*Y**", "AXBY", false},
      {"*X*Y**", "AXBYC", true},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(wild_match(c.mask, c.text) == 0, c.match) << c.mask << " ~ " << c.text;
    EXPECT_EQ(reference::wild_match(c.mask, c.text) == 0, c.match) << c.mask << " ~ " << c.text;
  }
}

// Deterministic generator so that a failure reproduces.
struct Rng {
  std::uint64_t state;
  std::uint32_t next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The low bits of such a generator repeat after short periods, so only the top 31 are used.
    return static_cast<std::uint32_t>(state >> 33);
  }
  // n must not be 0.
  std::uint32_t below(std::uint32_t n) { return next() % n; }
};

// max_len is inclusive, so empty strings come up too; alphabet_size leaves out the terminating
// NUL.
std::string random_text(Rng& rng, const char* alphabet, std::size_t alphabet_size,
                        std::size_t max_len) {
  std::string s(rng.below(static_cast<std::uint32_t>(max_len + 1)), ' ');
  for (char& c : s) c = alphabet[rng.below(static_cast<std::uint32_t>(alphabet_size))];
  return s;
}

TEST(WildMatch, AgreesWithRecursiveMatcherOnRandomMasks) {
  Rng rng{12345};
  // The star is listed twice to make runs of stars frequent.
  static const char mask_chars[] = "ab*?*";
  static const char text_chars[] = "ab";
  for (int k = 0; k < 300000; ++k) {
    const std::string mask = random_text(rng, mask_chars, 5, 9);
    const std::string text = random_text(rng, text_chars, 2, 10);
    // Only zero or not zero is compared, as the value for a mismatch is not fixed.
    ASSERT_EQ(wild_match(mask, text) == 0, reference::wild_match(mask.c_str(), text.c_str()) == 0)
        << "mask '" << mask << "' text '" << text << "'";
  }
}

TEST(WildMatch, ManyStarsStayCheap) {
  // 20 stars between letters against 39-character tags that almost match:
  // the recursive matcher takes ages on this, the fast one a few steps.
  std::string mask;
  for (int k = 0; k < 20; ++k) mask += k % 2 == 0 ? "*A" : "*";
  mask += "B";
  const std::string text(39, 'A');
  EXPECT_NE(wild_match(mask, text), 0);
  // The ten A pieces take the first ten letters, and the last star takes the other 28 before B.
  EXPECT_EQ(wild_match(mask, std::string(38, 'A') + "B"), 0);
}

TEST(MaskInfo, AddUpperCasesAndKeepsOrder) {
  MaskInfo list;
  EXPECT_FALSE(matches_any(list, "FILES.WIN"));
  add_mask(list, "files.*");
  ASSERT_EQ(list.mask_count, 1u);
  EXPECT_EQ(list.masks[0], "FILES.*");
  EXPECT_TRUE(matches_any(list, "FILES.WIN"));
  // matches_any() leaves the text's case alone, so lower-case text misses the stored mask.
  EXPECT_FALSE(matches_any(list, "files.win"));
  add_mask(list, "\xe4x*");  // only a to z change
  EXPECT_EQ(list.masks[1], "\xe4X*");
}

TEST(MaskInfo, CommaSeparatedListsDropEmptyPieces) {
  MaskInfo list;
  add_masks(list, ",net*,,*.loc,");
  ASSERT_EQ(list.mask_count, 2u);
  EXPECT_EQ(list.masks[0], "NET*");
  EXPECT_EQ(list.masks[1], "*.LOC");
  // An empty string adds nothing and keeps the masks already there.
  add_masks(list, "");
  EXPECT_EQ(list.mask_count, 2u);
}

TEST(MaskInfo, TwentyFirstMaskIsIgnored) {
  MaskInfo list;
  for (int k = 0; k < 20; ++k) add_mask(list, "M" + std::to_string(k));
  add_mask(list, "*");
  EXPECT_EQ(list.mask_count, MASK_CAPACITY);
  EXPECT_TRUE(matches_any(list, "M19"));
  EXPECT_TRUE(matches_any(list, "M0"));
  EXPECT_FALSE(matches_any(list, "OTHER"));  // the 21st mask "*" was not stored
}

}  // namespace
}  // namespace orven
