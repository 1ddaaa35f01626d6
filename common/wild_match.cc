#include "common/wild_match.h"

#include "common/ascii.h"

namespace orven {

int wild_match(std::string_view mask, std::string_view text) {
  const std::size_t m = mask.size();
  const std::size_t n = text.size();
  std::size_t i = 0;  // position in mask
  std::size_t j = 0;  // position in text
  // Backtrack point: the mask just after the most recent star, and the text
  // position that star's piece was last tried at.
  std::size_t star_mask = std::string_view::npos;
  std::size_t star_text = 0;

  while (j < n) {
    if (i < m && mask[i] == '*') {
      while (i < m && mask[i] == '*') ++i;  // with text left, a run of stars is one star
      if (i == m) return 0;                 // a star ending the mask takes the rest
      star_mask = i;
      star_text = j;
      continue;
    }
    if (i < m && (mask[i] == '?' || mask[i] == text[j])) {
      ++i;
      ++j;
      continue;
    }
    if (star_mask == std::string_view::npos) return 1;
    // Let the last star take one more character and try its piece again.
    i = star_mask;
    j = ++star_text;
  }
  // The text is used up: the rest of the mask must be empty or one lone "*".
  const std::size_t rest = m - i;
  if (rest == 0 || (rest == 1 && mask[i] == '*')) return 0;
  return 1;
}

void upper_case_ascii(std::string& text) {
  for (char& c : text) {
    c = ascii_upper(c);
  }
}

void add_mask(MaskInfo& list, std::string_view mask) {
  if (list.mask_count >= MASK_CAPACITY) return;
  std::string& slot = list.masks[list.mask_count];
  slot.assign(mask);
  upper_case_ascii(slot);
  ++list.mask_count;
}

void add_masks(MaskInfo& list, std::string_view comma_separated) {
  while (!comma_separated.empty()) {
    const std::size_t comma = comma_separated.find(',');
    const std::string_view piece = comma_separated.substr(0, comma);
    if (!piece.empty()) add_mask(list, piece);
    if (comma == std::string_view::npos) break;
    comma_separated.remove_prefix(comma + 1);
  }
}

bool matches_any(const MaskInfo& list, std::string_view text) {
  for (std::size_t k = 0; k < list.mask_count; ++k) {
    if (wild_match(list.masks[k], text) == 0) return true;
  }
  return false;
}

}  // namespace orven
