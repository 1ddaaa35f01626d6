// The keys by which records are grouped: an area by its upper-cased tag, an
// uplink by its address, and their hashes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
[[gnu::always_inline]] inline std::uint32_t words_hash(std::uint64_t w0, std::uint64_t w1,
                                                       std::uint64_t w2, std::uint64_t w3,
                                                       std::uint64_t w4, std::size_t length) {
  std::uint64_t h = w0 * 0x9e3779b97f4a7c15ULL + w1 * 0xc2b2ae3d27d4eb4fULL;
  if (length > 16) {
    h += w2 * 0x165667b19e3779f9ULL + w3 * 0xd6e8feb86659fd93ULL + w4 * 0xff51afd7ed558ccdULL;
  }
  return static_cast<std::uint32_t>(((h ^ (h >> 32)) * 0xc4ceb9fe1a85ec53ULL) >> 32);
}
[[gnu::always_inline]] inline std::uint32_t key_hash(const area_key& key, std::size_t length) {
  return words_hash(key.words[0], key.words[1], key.words[2], key.words[3], key.words[4], length);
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

// key_of() of the tag field at tag (AREATAG_SIZE bytes of a record) once
// upper-cased, made in registers from the field itself and stored once in
// key: a key built in memory and copied in wider pieces, or a copy of the
// field upper-cased in place, waits for its own stores. Gives the length of
// the tag's text too.
[[gnu::always_inline]] inline void upper_key_of(const std::uint8_t* tag, area_key& key,
                                                std::size_t& length, std::uint32_t& hash) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t high = 0x8080808080808080ULL;
  std::uint64_t words[2];
  std::memcpy(&words[0], tag, 8);
  std::memcpy(&words[1], tag + 8, 8);
  const char* text = reinterpret_cast<const char*>(tag);
  if constexpr (std::endian::native == std::endian::little) {
    // As areatag_length(), on the words at hand.
    const std::uint64_t nul0 = (words[0] - ones) & ~words[0] & high;
    const std::uint64_t nul1 = (words[1] - ones) & ~words[1] & high;
    if ((nul0 | nul1) != 0) {
      const std::uint64_t word0_clean = -static_cast<std::uint64_t>(nul0 == 0);
      const std::uint64_t first = nul0 | (nul1 & word0_clean);
      length = ((word0_clean & 64) + static_cast<std::size_t>(std::countr_zero(first))) / 8;
    } else {
      length = 16 + field_length(text + 16, AREATAG_SIZE - 16);
    }
  } else {
    length = field_length(text, AREATAG_SIZE);
  }
  const auto upper_word = [&](std::size_t w) {
    std::uint64_t word;
    std::memcpy(&word, tag + 8 * w, 8);
    return upper_tag_word(word & text_lanes(length, w), length, w);
  };
  // Named words, not an array, so that they stay in registers.
  const std::uint64_t w0 = upper_word(0);
  const std::uint64_t w1 = upper_word(1);
  std::uint64_t w2 = 0;
  std::uint64_t w3 = 0;
  std::uint64_t w4 = 0;
  if (length >= 16) {
    w2 = upper_word(2);
    w3 = upper_word(3);
    w4 = upper_word(4);
  }
  key.words[0] = w0;
  key.words[1] = w1;
  key.words[2] = w2;
  key.words[3] = w3;
  key.words[4] = w4;
  hash = words_hash(w0, w1, w2, w3, w4, length);
}

inline std::uint32_t hash_of(node_addr a) {
  std::uint64_t h = addr_word(a);
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return static_cast<std::uint32_t>(h >> 32);
}

}  // namespace orven
