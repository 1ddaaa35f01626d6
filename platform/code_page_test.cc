// The code pages against sources of their own: natively the built-in
// tables against the C library's iconv for every byte; in the Windows build
// (under Wine) the system's conversion against known characters of each
// page.
#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#ifndef _WIN32
#include <iconv.h>
#endif

namespace orven {
namespace {

std::string utf8_of(const CodePage& page, unsigned char byte) {
  char buffer[CodePage::UTF8_MAX];
  return std::string(buffer, page.write_utf8(buffer, byte));
}

#ifndef _WIN32
// byte as iconv converts it from code page number, in UTF-8.
std::string iconv_utf8(std::uint16_t number, unsigned char byte) {
  const std::string from = "CP" + std::to_string(number);
  const iconv_t cd = ::iconv_open("UTF-8", from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return "(no " + from + ")";
  char in[1] = {static_cast<char>(byte)};
  char out[8];
  char* in_at = in;
  char* out_at = out;
  std::size_t in_left = 1, out_left = sizeof out;
  const std::size_t done = ::iconv(cd, &in_at, &in_left, &out_at, &out_left);
  ::iconv_close(cd);
  if (done == static_cast<std::size_t>(-1)) return "(not converted)";
  return std::string(out, out_at);
}

TEST(CodePage, EveryByteAsIconvConvertsIt) {
  for (const std::uint16_t number : DOS_CODE_PAGES) {
    const Result<CodePage> page = CodePage::load(number);
    ASSERT_TRUE(page) << number;
    EXPECT_EQ(page->number(), number);
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
      const auto b = static_cast<unsigned char>(byte);
      EXPECT_EQ(utf8_of(*page, b), iconv_utf8(number, b)) << number << " byte " << byte;
    }
  }
}
#endif

// Points of each page where the pages differ, and their ends; the Windows
// build takes them from the system.
TEST(CodePage, KnownCharactersOfEachPage) {
  const struct {
    std::uint16_t page;
    unsigned char byte;
    const char* utf8;
  } cases[] = {
      {437, 0x8E, "\u00C4"}, {437, 0x80, "\u00C7"}, {437, 0x9B, "\u00A2"}, {437, 0xC9, "\u2554"},
      {437, 0xE1, "\u00DF"}, {437, 0xFF, "\u00A0"}, {850, 0x9B, "\u00F8"}, {850, 0x8E, "\u00C4"},
      {850, 0xD5, "\u0131"}, {850, 0xC9, "\u2554"}, {850, 0xF0, "\u00AD"}, {866, 0x80, "\u0410"},
      {866, 0xAF, "\u043F"}, {866, 0xE0, "\u0440"}, {866, 0xF0, "\u0401"}, {866, 0xFC, "\u2116"},
      {866, 0x8E, "\u041E"}, {437, 'A', "A"},
  };
  for (const auto& c : cases) {
    const Result<CodePage> page = CodePage::load(c.page);
    ASSERT_TRUE(page) << c.page << ": " << page.status().text();
    EXPECT_EQ(utf8_of(*page, c.byte), c.utf8) << c.page << " byte " << int{c.byte};
  }
}

// Only the DOS pages: a Windows page that the system could convert as well
// would show tags in a page no DOS node wrote them in.
TEST(CodePage, OtherPagesAreRefused) {
  for (const std::uint16_t number :
       std::initializer_list<std::uint16_t>{0, 1, 999, 1252, 20866, 65001}) {
    const Result<CodePage> page = CodePage::load(number);
    ASSERT_FALSE(page) << number;
    EXPECT_EQ(page.status().number(), EINVAL) << number;
  }
}

// Whatever a system's table holds, no byte becomes a control, markup, a
// surrogate or a character beyond three bytes of UTF-8.
TEST(CodePage, UnprintableCharactersBecomeTheReplacement) {
  HighHalf high{};
  high.fill(0x00E9);
  const char32_t bad[] = {0x0000, 0x000A, 0x003C, 0x0085,  0x009F,  0xD800,  0xDFFF,
                          0xFDD0, 0xFFFE, 0xFFFF, 0x10000, 0x1F600, 0x110000};
  for (std::size_t k = 0; k < std::size(bad); ++k) high[k] = bad[k];
  high[std::size(bad)] = 0x00A0;
  high[std::size(bad) + 1] = 0xFFFD;
  const CodePage page(437, high);
  for (std::size_t k = 0; k < std::size(bad); ++k) {
    EXPECT_EQ(utf8_of(page, static_cast<unsigned char>(0x80 + k)), "\uFFFD")
        << std::hex << std::uint32_t{bad[k]};
  }
  EXPECT_EQ(utf8_of(page, static_cast<unsigned char>(0x80 + std::size(bad))), "\u00A0");
  EXPECT_EQ(utf8_of(page, static_cast<unsigned char>(0x81 + std::size(bad))), "\uFFFD");
  EXPECT_EQ(utf8_of(page, 0xFF), "\u00E9");
}

}  // namespace
}  // namespace orven
