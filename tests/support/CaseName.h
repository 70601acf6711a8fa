#pragma once
// Names of parameterised cases, made from the bytes a case is about. A name may hold
// only ASCII letters, digits and "_": letters, digits and "_" stay, every other byte
// becomes a word of its own ("  15" is "BlankBlank15", "\xC4" is "xC4"), so that cases
// that differ in one blank or one umlaut keep names of their own.
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

namespace zv::test {

inline std::string CaseName(std::string_view text) {
  static constexpr std::pair<char, const char*> kWords[] = {
      {' ', "Blank"}, {'\t', "Tab"},   {'-', "Minus"}, {'+', "Plus"},  {'$', "Dollar"},
      {'.', "Dot"},   {',', "Comma"},  {';', "Semi"},  {'/', "Slash"}, {'*', "Star"},
      {'#', "Hash"},  {'=', "Equals"}, {'&', "And"},   {'\r', "CR"},   {'\n', "LF"}};
  if (text.empty()) return "Empty";
  std::string name;
  for (const char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') {
      name += c;
      continue;
    }
    const char* word = nullptr;
    for (const auto& [byte, spelled] : kWords)
      if (byte == c) word = spelled;
    if (word != nullptr) {
      name += word;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "x%02X", static_cast<unsigned char>(c));
      name += hex;
    }
  }
  return name;
}

// A number as a name: "Minus" for its sign, then its digits.
inline std::string CaseName(long long number) {
  return CaseName(std::to_string(number));
}

// A value as hexadecimal digits, at least `digits` of them, as the driver's words are
// written.
inline std::string HexName(unsigned long value, int digits = 4) {
  char hex[24];
  std::snprintf(hex, sizeof hex, "%0*lX", digits, value);
  return hex;
}

}  // namespace zv::test
