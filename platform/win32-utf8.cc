#include "platform/win32-utf8.h"

#include "platform/win32-api.h"

#include <climits>

namespace orven::win32 {

// Texts here are paths, names and arguments, far below INT_MAX; a longer one
// would be cut to INT_MAX, which no Win32 call accepts anyway.
static int clamped(std::size_t n) {
  return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

std::wstring to_utf16(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int n = clamped(utf8.size());
  const int wide = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), n, nullptr, 0);
  if (wide <= 0) return {};
  std::wstring out(static_cast<std::size_t>(wide), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), n, out.data(), wide);
  return out;
}

std::string to_utf8(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int n = clamped(utf16.size());
  const int bytes =
      ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), n, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string out(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), n, out.data(), bytes, nullptr, nullptr);
  return out;
}

}  // namespace orven::win32
