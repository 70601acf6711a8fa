#pragma once
// The program's one rule of case for names, as the Windows profile functions and the
// entry lists compare them: the letters a to z count as A to Z, every other byte (the
// umlauts, everything above 127) only as itself.
#include <algorithm>
#include <string_view>

namespace zv {

constexpr char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// True when a and b are equal, with the letters a-z compared without case.
inline bool SameTextAscii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return UpperAscii(x) == UpperAscii(y);
         });
}

}  // namespace zv
