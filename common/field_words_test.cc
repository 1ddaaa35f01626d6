#include "common/field_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

namespace orven {
namespace {

// Upper-cases the tag a byte at a time: what upper_case_tag() does a word
// at a time.
void upper_case_bytes(stat_rec& rec) {
  for (char& c : rec.areatag) {
    if (c == '\0') break;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

// The word-wise tag operations agree with the plain byte loops on every
// kind of field: any bytes, NUL anywhere or nowhere, junk behind the NUL.
TEST(FieldWords, AgreeWithTheByteLoops) {
  std::mt19937 random(1997);
  const char alphabet[] = "aAzZ`{@[_09 \x80\xe1\xfa\x01\x7f";
  for (int round = 0; round < 20000; ++round) {
    stat_rec rec;
    for (char& c : rec.areatag) {
      c = random() % 4 == 0 ? static_cast<char>(random())
                            : alphabet[random() % (sizeof alphabet - 1)];
    }
    const std::size_t nul = random() % 45;  // 40 and up: no NUL at all
    for (std::size_t k = 0; k < AREATAG_SIZE; ++k) {
      if (rec.areatag[k] == '\0') rec.areatag[k] = 'q';
    }
    if (nul < AREATAG_SIZE) rec.areatag[nul] = '\0';

    EXPECT_EQ(areatag_length(rec), areatag_text(rec).size());
    for (std::size_t width : {std::size_t{0}, std::size_t{7}, std::size_t{20}, AREATAG_SIZE}) {
      ASSERT_EQ(fast_field_text(rec.areatag.data(), width), field_text(rec.areatag.data(), width));
    }
    stat_rec expected = rec;
    upper_case_bytes(expected);
    upper_case_tag(rec);
    ASSERT_EQ(rec.areatag, expected.areatag) << "round " << round;
  }
}

TEST(FieldWords, UpperCasingStopsAtTheTerminatorOrTheFieldsEnd) {
  stat_rec rec;
  std::memcpy(rec.areatag.data(), "pdn-\xe4gfd\0abc", 12);
  EXPECT_EQ(upper_case_tag(rec), 8u);
  EXPECT_EQ(areatag_text(rec), "PDN-\xe4GFD");
  EXPECT_EQ(std::memcmp(rec.areatag.data() + 9, "abc", 3), 0);

  rec.areatag.fill('x');  // no terminator: the whole field, and nothing after it
  rec.file_name.fill('x');
  EXPECT_EQ(upper_case_tag(rec), AREATAG_SIZE);
  EXPECT_EQ(areatag_text(rec), std::string(AREATAG_SIZE, 'X'));
  EXPECT_EQ(file_name_text(rec), std::string(FILE_NAME_SIZE, 'x'));
}

// A field's text as a column of the field's width: blanks after the text
// whatever lies behind its NUL, and the whole field when it has none.
TEST(FieldWords, FieldColumns) {
  const struct {
    std::string_view bytes;  // the field's bytes, NULs and junk included
    std::string_view column;
  } cases[] = {
      {std::string_view("", 1), "                    "},
      {std::string_view("A.ZIP\0junk\0\0", 12), "A.ZIP               "},
      {"TWELVE.CHARS", "TWELVE.CHARS        "},
      {"NINETEEN.CHARS.LONG", "NINETEEN.CHARS.LONG "},
      {"TWENTY.CHARS.EXACTL", "TWENTY.CHARS.EXACTL "},
      {"TWENTY.CHARACTERS.XY", "TWENTY.CHARACTERS.XY"},
  };
  for (const auto& c : cases) {
    std::array<char, FILE_NAME_SIZE> field{};
    std::memcpy(field.data(), c.bytes.data(), std::min(c.bytes.size(), field.size()));
    const std::size_t length = field_length(field.data(), field.size());
    char out[FILE_NAME_SIZE + 8];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(std::string_view(out, write_field_left<FILE_NAME_SIZE>(out, field.data(), length)),
              c.column);
    EXPECT_EQ(out[FILE_NAME_SIZE], '#') << "nothing written past the column";
    EXPECT_EQ(std::string_view(out, write_field_text<FILE_NAME_SIZE>(out, field.data(), length)),
              c.column.substr(0, length));
  }
  stat_rec rec;
  for (std::size_t length = 0; length <= AREATAG_SIZE; ++length) {
    rec.areatag.fill('x');
    if (length < AREATAG_SIZE) rec.areatag[length] = '\0';
    char out[AREATAG_SIZE];
    write_field_left<AREATAG_SIZE>(out, rec.areatag.data(), length);
    EXPECT_EQ(std::string_view(out, AREATAG_SIZE),
              std::string(length, 'x') + std::string(AREATAG_SIZE - length, ' '));
  }
}

}  // namespace
}  // namespace orven
