// Wildcard masks: "*" matches any run of characters, "?" any one character,
// every other byte itself (letter case counts: callers upper-case both sides).
//
// One rule differs from the usual glob: once the text is used up, what is
// left of the mask must be empty or a single "*". So "*" and "A*" match "A"'s
// tail, but "**" does not match the empty text and "A**" does not match "A";
// while text remains, a run of stars acts as one star.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace orven {

// 0 when mask matches the whole text, not 0 otherwise.
//
// Runs in O(|mask| * |text|) at worst: on a mismatch it backtracks only to
// the most recent star, which finds the leftmost placement of every piece of
// the mask between stars; the end rule above cannot be met by any later
// placement once the leftmost one has used up the text.
int wild_match(std::string_view mask, std::string_view text);

inline constexpr std::size_t MASK_CAPACITY = 20;

// A list of at most MASK_CAPACITY upper-cased masks, in the order added.
struct MaskInfo {
  std::array<std::string, MASK_CAPACITY> masks;
  std::size_t mask_count = 0;
};

// Stores an upper-cased (a to z only) copy of mask at the end of the list;
// does nothing when the list is full.
void add_mask(MaskInfo& list, std::string_view mask);

// Adds every piece of a comma-separated list of masks with add_mask();
// empty pieces (",,", a leading or trailing comma) are dropped.
void add_masks(MaskInfo& list, std::string_view comma_separated);

// True when some mask of the list matches text; false for an empty list.
bool matches_any(const MaskInfo& list, std::string_view text);

// Upper-cases the ASCII letters a to z in place.
void upper_case_ascii(std::string& text);

}  // namespace orven
