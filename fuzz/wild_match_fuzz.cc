// wild_match against the plain recursive matcher: any difference in the
// match / no-match answer is a crash. Input: mask, a NUL byte, text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/wild_match.h"
#include "tests/support/wild_match_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const void* nul = std::memchr(bytes, 0, size);
  if (nul == nullptr) return 0;
  const std::size_t mask_size = static_cast<std::size_t>(static_cast<const char*>(nul) - bytes);
  const std::string mask(bytes, mask_size);
  std::string text(bytes + mask_size + 1, size - mask_size - 1);
  // Texts are NUL-terminated: cut at an inner NUL. Tags hold at most 40 bytes.
  text = text.substr(0, std::min<std::size_t>(std::strlen(text.c_str()), 40));
  // The reference backtracks exponentially: keep its stars few.
  std::size_t stars = 0;
  for (char c : mask) stars += c == '*';
  if (stars > 8 || mask.size() > 64) return 0;
  const bool fast = orven::wild_match(mask, text) == 0;
  const bool plain = orven::reference::wild_match(mask.c_str(), text.c_str()) == 0;
  if (fast != plain) std::abort();
  return 0;
}
