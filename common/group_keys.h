// The keys by which records are grouped: an area by its upper-cased tag, an
// uplink by its address, and their hashes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/field_words.h"
#include "common/stat_rec.h"

namespace orven {

// The key of an area: the upper-cased tag's text followed by NULs to the
// field's width (a tag of 40 characters has none), as whole words.
inline constexpr std::size_t AREA_KEY_WORDS = AREATAG_SIZE / 8;
struct area_key {
  std::uint64_t words[AREA_KEY_WORDS] = {};

  bool same(const area_key& other) const {
    for (std::size_t w = 0; w < AREA_KEY_WORDS; ++w) {
      if (words[w] != other.words[w]) return false;
    }
    return true;
  }
};

// The hash of an area key whose text has length bytes. Every record pays
// for it, so it is kept short: one multiplication per word, all
// independent of each other, and one to fold their sum. Most tags have
// fewer than 17 characters: their last three words are NULs, which are
// left out.
[[gnu::always_inline]] inline std::uint32_t key_hash(const area_key& key, std::size_t length) {
  static constexpr std::uint64_t factors[AREATAG_WORDS] = {
      0x9e3779b97f4a7c15ULL, 0xc2b2ae3d27d4eb4fULL, 0x165667b19e3779f9ULL, 0xd6e8feb86659fd93ULL,
      0xff51afd7ed558ccdULL};
  std::uint64_t h = key.words[0] * factors[0] + key.words[1] * factors[1];
  if (length > 16) {
    for (std::size_t w = 2; w < AREATAG_WORDS; ++w) h += key.words[w] * factors[w];
  }
  return static_cast<std::uint32_t>(((h ^ (h >> 32)) * 0xc4ceb9fe1a85ec53ULL) >> 32);
}

// The key words of the record's tag of length bytes (its text, NULs after
// it) and their hash.
[[gnu::always_inline]] inline area_key key_of(const stat_rec& rec, std::size_t length,
                                              std::uint32_t& hash) {
  area_key key;
  key.words[0] = areatag_word(rec, 0) & text_lanes(length, 0);
  key.words[1] = areatag_word(rec, 1) & text_lanes(length, 1);
  if (length > 16) {
    for (std::size_t w = 2; w < AREATAG_WORDS; ++w) {
      key.words[w] = areatag_word(rec, w) & text_lanes(length, w);
    }
  }
  hash = key_hash(key, length);
  return key;
}

inline std::uint32_t hash_of(node_addr a) {
  std::uint64_t h = static_cast<std::uint64_t>(a.zone) | static_cast<std::uint64_t>(a.net) << 16 |
                    static_cast<std::uint64_t>(a.node) << 32 |
                    static_cast<std::uint64_t>(a.point) << 48;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return static_cast<std::uint32_t>(h >> 32);
}

}  // namespace orven
