// The programs keep their texts in UTF-8; the wide-character Win32 API takes
// UTF-16. These convert at that boundary.
#pragma once

#include <string>
#include <string_view>

namespace orven::win32 {

// Bytes that are not UTF-8 become U+FFFD.
std::wstring to_utf16(std::string_view utf8);
// A lone surrogate becomes U+FFFD.
std::string to_utf8(std::wstring_view utf16);

}  // namespace orven::win32
