// The text fields of a record read as whole 64-bit words, for the work that
// every record costs: finding the end of a name or tag, upper-casing the tag
// in place and building its table key. Working on eight bytes at a time with masks
// avoids a branch per character; apart from finding the NUL, every
// operation is lane by lane and does not depend on the host's byte order.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/stat_rec.h"
#include "common/text.h"

namespace orven {

static_assert(AREATAG_SIZE % 8 == 0);
inline constexpr std::size_t AREATAG_WORDS = AREATAG_SIZE / 8;

// Word w (0 to 4) of the tag field: of a decoded record, or of the
// AREATAG_SIZE bytes at tag (a record as stored).
inline std::uint64_t areatag_word(const char* tag, std::size_t w) {
  std::uint64_t word;
  std::memcpy(&word, tag + 8 * w, 8);
  return word;
}
inline std::uint64_t areatag_word(const stat_rec& rec, std::size_t w) {
  return areatag_word(rec.areatag.data(), w);
}

// The length of the text of a field of width bytes: up to its NUL, or the
// whole field.
inline std::size_t field_length(const char* field, std::size_t width) {
  std::size_t k = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // The lowest lane flagged by (w - 1s) & ~w & 0x80s is the first NUL of
    // the word (flags above a NUL can be wrong, the lowest never is), and on
    // a little-endian host the lowest lane is the first byte.
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t high = 0x8080808080808080ULL;
    for (; k + 8 <= width; k += 8) {
      std::uint64_t word;
      std::memcpy(&word, field + k, 8);
      const std::uint64_t nul = (word - ones) & ~word & high;
      if (nul != 0) return k + static_cast<std::size_t>(std::countr_zero(nul)) / 8;
    }
  }
  while (k < width && field[k] != '\0') ++k;
  return k;
}

// field_text() of the record, found a word at a time.
inline std::string_view fast_field_text(const char* field, std::size_t width) {
  return {field, field_length(field, width)};
}

// Most tags are shorter than 16 characters, some shorter than 8: the first
// two words are looked at together, without a branch that would have to
// guess which of them holds the NUL.
inline std::size_t areatag_length(const char* tag) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t high = 0x8080808080808080ULL;
    const std::uint64_t w0 = areatag_word(tag, 0);
    const std::uint64_t w1 = areatag_word(tag, 1);
    const std::uint64_t nul0 = (w0 - ones) & ~w0 & high;
    const std::uint64_t nul1 = (w1 - ones) & ~w1 & high;
    if ((nul0 | nul1) != 0) {
      // Word 1's flags count only when word 0 has none; arithmetic, not a
      // branch, picks them.
      const std::uint64_t word0_clean = -static_cast<std::uint64_t>(nul0 == 0);
      const std::uint64_t first = nul0 | (nul1 & word0_clean);
      return ((word0_clean & 64) + static_cast<std::size_t>(std::countr_zero(first))) / 8;
    }
    return 16 + field_length(tag + 16, AREATAG_SIZE - 16);
  } else {
    return field_length(tag, AREATAG_SIZE);
  }
}
inline std::size_t areatag_length(const stat_rec& rec) {
  return areatag_length(rec.areatag.data());
}

namespace areatag_detail {
// Bytes [40 - n, 80 - n) of this table are 0xff for the first n positions
// and 0 after them: the lanes of a tag of length n that hold its text.
constexpr std::array<unsigned char, 2 * AREATAG_SIZE> make_text_lanes() {
  std::array<unsigned char, 2 * AREATAG_SIZE> t{};
  for (std::size_t k = 0; k < AREATAG_SIZE; ++k) t[k] = 0xff;
  return t;
}
inline constexpr std::array<unsigned char, 2 * AREATAG_SIZE> TEXT_LANES = make_text_lanes();
}  // namespace areatag_detail

// 0xff in the lanes of word w that lie before the tag's NUL, 0 elsewhere.
inline std::uint64_t text_lanes(std::size_t length, std::size_t w) {
  std::uint64_t lanes;
  std::memcpy(&lanes, areatag_detail::TEXT_LANES.data() + AREATAG_SIZE - length + 8 * w, 8);
  return lanes;
}

// Writes a text field of N bytes (N from 8 to 40) whose text has length
// bytes as a column of N characters: the text, blanks after it, whatever
// the field holds behind its NUL. Each output word takes the field's bytes
// in the text's lanes and blanks in the others, so nothing depends on the
// length but the lanes (no copy or fill of a varying length). Returns the
// end of the column.
template <std::size_t N>
inline char* write_field_left(char* out, const char* field, std::size_t length) {
  static_assert(N >= 8 && N <= AREATAG_SIZE);
  constexpr std::uint64_t blanks = 0x2020202020202020ULL;
  const unsigned char* lanes = areatag_detail::TEXT_LANES.data() + AREATAG_SIZE - length;
  // Whole words, and a last one that ends with the field (it may overlap
  // the word before; both write the same bytes there).
  constexpr std::size_t words = (N + 7) / 8;
  for (std::size_t w = 0; w < words; ++w) {
    const std::size_t at = w + 1 < words ? 8 * w : N - 8;
    std::uint64_t text;
    std::uint64_t in_text;
    std::memcpy(&text, field + at, 8);
    std::memcpy(&in_text, lanes + at, 8);
    const std::uint64_t column = (text & in_text) | (blanks & ~in_text);
    std::memcpy(out + at, &column, 8);
  }
  return out + N;
}

// Writes the text of length bytes of a field of N bytes and returns its
// end. All N bytes are copied (a copy of a constant size is a few moves);
// what lies past the text is overwritten by whatever is written next.
// There must be room for N bytes.
template <std::size_t N>
inline char* write_field_text(char* out, const char* field, std::size_t length) {
  std::memcpy(out, field, N);
  return out + length;
}

// Word w of a tag of length bytes with the ASCII letters a to z of its text
// upper-cased; every other byte as it is.
inline std::uint64_t upper_tag_word(std::uint64_t word, std::size_t length, std::size_t w) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t high = 0x8080808080808080ULL;
  const std::uint64_t low7 = word & ~high;  // each lane below 0x80: no carries below
  const std::uint64_t from_a = low7 + (0x80 - 'a') * ones;      // high bit: lane >= 'a'
  const std::uint64_t past_z = low7 + (0x80 - 'z' - 1) * ones;  // high bit: lane > 'z'
  const std::uint64_t letters = from_a & ~past_z & ~word & high & text_lanes(length, w);
  return word ^ (letters >> 2);  // 0x80 >> 2 is the case bit 0x20
}

// The words of a tag of length bytes that hold its text. Two for the common
// tags of up to 15 characters: a loop ending at the length would often
// guess its end wrong.
inline std::size_t tag_text_words(std::size_t length) {
  return length < 16 ? 2 : (length + 7) / 8;
}

// Upper-cases the ASCII letters a to z of the tag in place, up to its NUL;
// every other byte stays as it is. Returns the tag's length. The tag of a
// decoded record, or the AREATAG_SIZE bytes at tag (a record as stored,
// which the rearrangement edits in place).
inline std::size_t upper_case_tag(char* tag) {
  const std::size_t length = areatag_length(tag);
  for (std::size_t w = 0; w < tag_text_words(length); ++w) {
    const std::uint64_t upper = upper_tag_word(areatag_word(tag, w), length, w);
    std::memcpy(tag + 8 * w, &upper, 8);
  }
  return length;
}

// The text of the AREATAG_SIZE bytes at tag upper-cased as upper_case_tag()
// makes it, written at out, and the end of that text with the blanks and
// control characters at its end left off (trim_right()). The words go from
// the record straight into the line: a copy upper-cased in place and then
// copied out in wider pieces waits for its own stores. There must be room
// for AREATAG_SIZE bytes; what lies past the end is overwritten by
// whatever is written next.
inline char* write_upper_tag(char* out, const char* tag) {
  const std::size_t length = areatag_length(tag);
  for (std::size_t w = 0; w < tag_text_words(length); ++w) {
    const std::uint64_t upper = upper_tag_word(areatag_word(tag, w), length, w);
    std::memcpy(out + 8 * w, &upper, 8);
  }
  return out + trim_right({out, length}).size();
}
inline std::size_t upper_case_tag(stat_rec& rec) {
  return upper_case_tag(rec.areatag.data());
}
// The same of a record as stored (STAT_REC_SIZE bytes).
inline std::size_t upper_case_tag(std::uint8_t* record) {
  return upper_case_tag(reinterpret_cast<char*>(record + stat_rec_offset::areatag));
}

}  // namespace orven
