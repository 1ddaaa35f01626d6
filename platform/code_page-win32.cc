// The code pages as Windows converts them: the system's own tables, the
// ones its other programs show the same bytes with.
#include <cerrno>

#include "platform/code_page.h"
#include "platform/win32-api.h"
#include "platform/win32-error.h"

namespace orven {

Result<CodePage> CodePage::load(std::uint16_t number) {
  if (!is_dos_code_page(number)) return Status::error(EINVAL);
  char bytes[128];
  for (std::size_t k = 0; k < sizeof bytes; ++k) bytes[k] = static_cast<char>(0x80 + k);
  // A single-byte code page: one UTF-16 unit for each byte, none of them a
  // surrogate. A byte the page leaves unassigned comes as the page's
  // default character.
  wchar_t wide[128];
  const int n = ::MultiByteToWideChar(number, 0, bytes, static_cast<int>(sizeof bytes), wide,
                                      static_cast<int>(sizeof bytes));
  if (n == 0) return win32::last_error();
  if (n != static_cast<int>(sizeof bytes)) return Status::error(EIO);
  HighHalf high;
  for (std::size_t k = 0; k < high.size(); ++k) high[k] = static_cast<char32_t>(wide[k]);
  return CodePage(number, high);
}

}  // namespace orven
