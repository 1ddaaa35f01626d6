// A plain transcription of the backtracking matcher, star by star: each star
// that is followed by more mask tries the rest at every later position of
// the text by recursion. Exponential in the number of stars; kept only as
// the reference that the fast wild_match() is checked against.
#pragma once

namespace orven::reference {

inline int wild_match(const char* mask, const char* text) {
  while (*mask != '\0' && *text != '\0') {
    if (*mask == '*') {
      ++mask;
      if (*mask == '*') continue;   // the text stays where it is
      if (*mask == '\0') return 0;  // a star at the end takes the rest
      int r = 1;
      for (const char* tail = text; *tail != '\0'; ++tail) {  // the empty tail is not tried
        r = wild_match(mask, tail);
        if (r == 0) return 0;
      }
      return r;
    }
    if (*mask != '?' && *mask != *text) {
      return static_cast<unsigned char>(*mask) - static_cast<unsigned char>(*text);
    }
    ++mask;
    ++text;
  }
  if (mask[0] == '*' && mask[1] == '\0') return 0;
  if (*mask == '\0' && *text == '\0') return 0;
  return *mask == '\0' ? -1 : 1;
}

}  // namespace orven::reference
