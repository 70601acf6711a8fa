/*
 * Turns text into numbers strictly: one unexpected character rejects the whole text instead of
 * ending the number. The profile reader only rewrites a hexadecimal prefix and leaves the rest to
 * the signed reader.
 */
#include "text/IntParse.h"

#include <string>

namespace zv {
namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::optional<std::int32_t> ReadInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i >= text.size()) return std::nullopt;
  if (text[i] == '$') {
    ++i;
    if (i >= text.size()) return std::nullopt;
    std::uint32_t value = 0;
    int significant = 0;
    for (; i < text.size(); ++i) {
      const int d = HexDigit(text[i]);
      if (d < 0) return std::nullopt;
      // Leading zeros keep value at 0 and go uncounted: $0000000001 reads as 1, while a ninth
      // significant digit is refused before the shift loses bits.
      if (value != 0 || d != 0) ++significant;
      if (significant > 8) return std::nullopt;
      value = (value << 4) | static_cast<std::uint32_t>(d);
    }
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
  }
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // 2147483648 passes here for the sake of a minus; without one, the check after the loop
    // refuses it.
    if (value > 2147483648LL) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > 2147483647LL) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::optional<std::uint64_t> ReadDigits(std::string_view text, std::size_t most) {
  // Nineteen nines still fit into 64 bits, so the loop needs no overflow check.
  if (text.empty() || text.size() > most || most > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

std::int32_t ReadProfileInteger(std::string_view text, std::int32_t defaultValue) {
  std::string s(text);
  // Only at the very start: "-0x10" stays as it is and gives the default.
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.replace(0, 2, "$");
  return ReadInteger(s).value_or(defaultValue);
}

}  // namespace zv
