#include "analyser/field_words.h"

#include <gtest/gtest.h>

#include <random>

namespace orven {
namespace {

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
    upper_case_areatag(expected);
    upper_case_tag(rec);
    ASSERT_EQ(rec.areatag, expected.areatag) << "round " << round;
  }
}

}  // namespace
}  // namespace orven
