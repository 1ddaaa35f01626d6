// The DOS code page that the records' texts (area tags) are written in, as
// the characters it stands for. The node wrote its tags in its own code
// page; the outputs are Unicode (UTF-8). The table of the 128 bytes from
// 0x80 up is made once per run, by the system where it has a conversion of
// its own (Windows), else from the tables built in here (POSIX), so that
// converting a tag is a lookup per byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/status.h"

namespace orven {

// The code pages a node's tags may be in: US (437), Western Europe (850),
// Cyrillic (866).
inline constexpr std::array<std::uint16_t, 3> DOS_CODE_PAGES = {437, 850, 866};
inline constexpr std::uint16_t DEFAULT_DOS_CODE_PAGE = 437;

constexpr bool is_dos_code_page(std::int64_t number) {
  for (const std::uint16_t page : DOS_CODE_PAGES) {
    if (number == page) return true;
  }
  return false;
}

// The Unicode code points of bytes 0x80 to 0xFF, at [byte - 0x80].
using HighHalf = std::array<char32_t, 128>;

class CodePage {
 public:
  // Every character of these code pages lies in the Basic Multilingual
  // Plane: three bytes of UTF-8 at most.
  static constexpr std::size_t UTF8_MAX = 3;

  // The code page numbered number, one of DOS_CODE_PAGES; EINVAL for any
  // other, and the system's failure where it cannot convert that page.
  static Result<CodePage> load(std::uint16_t number);

  // A code page of the characters high gives bytes 0x80 and up. A code
  // point that is not a printable character (a control, a surrogate, a
  // non-character, one beyond the BMP) becomes U+FFFD, so that no byte
  // ever turns into markup, a line end or an ill-formed output.
  CodePage(std::uint16_t number, const HighHalf& high);

  std::uint16_t number() const { return number_; }

  // byte as UTF-8 at out: a byte below 0x80 as itself (control bytes
  // too: what to make of them is the writer's choice), one from 0x80 up
  // as the UTF-8 of its character. out has room for UTF8_MAX bytes, all of
  // which may be overwritten. Returns the end of what it wrote.
  char* write_utf8(char* out, unsigned char byte) const {
    if (byte < 0x80) {
      *out = static_cast<char>(byte);
      return out + 1;
    }
    const Utf8& utf8 = high_[byte - 0x80u];
    std::memcpy(out, utf8.bytes, UTF8_MAX);
    return out + utf8.size;
  }

 private:
  struct Utf8 {
    char bytes[UTF8_MAX];
    std::uint8_t size;
  };
  std::uint16_t number_;
  std::array<Utf8, 128> high_;
};

}  // namespace orven
