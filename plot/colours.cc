#include "plot/colours.h"

#include <array>

#include "common/text.h"

namespace orven {
namespace {

// Paul Tol's "muted", "vibrant", "light" and "dark" schemes and two of
// Okabe and Ito's, each built to be told apart with the common colour-vision
// deficiencies, without their greys and without the entries of one that
// are too near one of another (their dark blue and olive beside muted's
// indigo and olive). Twenty colours cannot all stay apart for every reader:
// the first nine (muted) are the most distinct, the rest differ in
// lightness as well.
constexpr std::array<std::string_view, PALETTE_SIZE> PALETTE = {
    "#CC6677", "#332288", "#DDCC77", "#117733", "#88CCEE", "#882255", "#44AA99",
    "#999933", "#AA4499", "#EE7733", "#0077BB", "#EE3377", "#CC3311", "#77AADD",
    "#FFAABB", "#BBCC33", "#225555", "#663333", "#E69F00", "#000000"};

// FNV-1a: a fixed hash of the bytes, the same on every build and system
// (std::hash is neither).
std::uint64_t name_hash(std::string_view text) {
  std::uint64_t h = 0xcbf29ce484222325u;
  for (const char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3u;
  }
  return h;
}

// splitmix64's finaliser: the entries' preferences of one name independent
// of each other, not a sequence.
std::uint64_t mix(std::uint64_t x) {
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9u;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebu;
  return x ^ (x >> 31);
}

}  // namespace

std::string_view palette_colour(std::size_t k) {
  return PALETTE[k % PALETTE.size()];
}

std::uint64_t colour_preference(std::string_view name, std::size_t k) {
  return mix(name_hash(name) + 0x9e3779b97f4a7c15u * (k + 1));
}

std::vector<std::string_view> series_colours(const std::vector<Series>& series) {
  std::vector<std::string_view> colours(series.size(), OTHER_COLOUR);
  std::array<bool, PALETTE_SIZE> taken{};
  for (std::size_t s = 0; s < series.size(); ++s) {
    if (series[s].other) continue;
    // Trailing blanks are the record's padding, not the name.
    const std::string_view name = trim_right(series[s].name);
    std::size_t best = PALETTE_SIZE;
    std::uint64_t best_preference = 0;
    for (std::size_t k = 0; k < PALETTE_SIZE; ++k) {
      const std::uint64_t preference = colour_preference(name, k);
      if (!taken[k] && (best == PALETTE_SIZE || preference > best_preference)) {
        best = k;
        best_preference = preference;
      }
    }
    if (best == PALETTE_SIZE) continue;  // more series than colours: KEEP_MAX forbids it
    taken[best] = true;
    colours[s] = PALETTE[best];
  }
  return colours;
}

}  // namespace orven
