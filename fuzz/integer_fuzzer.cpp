// The integer reader against a plain reference of its rule, and every 32-bit value through
// its decimal and hexadecimal spellings.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "Targets.h"
#include "text/IntParse.h"

namespace zv::fuzz::integer {
namespace {

bool IsDecimal(char c) {
  return c >= '0' && c <= '9';
}
bool IsHex(char c) {
  return IsDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Leading spaces, a sign, then decimal digits or "$" and hexadecimal digits, nothing else;
// leading zeros do not count, the value must fit (hexadecimal: 8 digits, two's complement).
std::optional<std::int32_t> Reference(std::string_view s) {
  // Only the space is skipped; a tab is left for the digit check, which refuses it. Empty text and
  // text of spaces alone end here.
  std::size_t i = s.find_first_not_of(' ');
  if (i == std::string_view::npos) return std::nullopt;
  const bool negative = s[i] == '-';
  if (s[i] == '-' || s[i] == '+') ++i;
  // After a lone sign i equals the size, so the bound is tested before the character is read.
  const bool hex = i < s.size() && s[i] == '$';
  if (hex) ++i;
  std::string_view digits = s.substr(i);
  if (digits.empty()) return std::nullopt;
  for (const char c : digits)
    if (!(hex ? IsHex(c) : IsDecimal(c))) return std::nullopt;
  // For zeros alone the search gives npos, min turns that into the whole length, and the empty
  // rest converts to 0.
  digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
  const std::string significant(digits);
  if (hex) {
    if (significant.size() > 8) return std::nullopt;
    auto u = static_cast<std::uint32_t>(std::strtoul(significant.c_str(), nullptr, 16));
    // Negation wraps in 32 bits: "-$1" becomes FFFFFFFF, which is -1, and "-$80000000" stays the
    // smallest value.
    if (negative) u = ~u + 1u;
    return static_cast<std::int32_t>(u);
  }
  // Ten digits hold every 32-bit value and cannot overflow strtoll. The sign is applied before the
  // range check, so -2147483648 passes while 2147483648 does not.
  if (significant.size() > 10) return std::nullopt;
  long long v = std::strtoll(significant.c_str(), nullptr, 10);
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

std::int32_t ProfileReference(std::string_view s, std::int32_t defaultValue) {
  // The prefix counts only at the very start: "0x1F" is read as "$1F", 31, while " 0x1F" and
  // "-0x1F" fail at the x and give the default.
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
    return Reference("$" + std::string(s.substr(2))).value_or(defaultValue);
  return Reference(s).value_or(defaultValue);
}

std::string Hex(std::uint32_t u, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string s;
  // The loop runs at least once, so 0 gives "0" and not an empty string.
  do {
    s.insert(s.begin(), digits[u & 15u]);
    u >>= 4;
  } while (u != 0);
  return s;
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Require(ReadInteger(text) == Reference(text), "ReadInteger differs from the reference");
  constexpr std::int32_t kDefault = -424242;
  Require(ReadProfileInteger(text, kDefault) == ProfileReference(text, kDefault),
          "ReadProfileInteger differs from the reference");

  if (size < 5) return 0;
  // The first four bytes as a value, the fifth as the spelling's padding and case.
  const std::uint32_t u =
      static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
      static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
  const auto v = static_cast<std::int32_t>(u);
  // Bits 0 and 1 give up to three spaces, bits 2 to 4 up to seven zeros, bit 5 the case: 0x2D
  // means one space, three zeros and upper case.
  const std::string spaces(data[4] & 3u, ' ');
  const std::string zeros((data[4] >> 2) & 7u, '0');
  const bool upper = (data[4] & 0x20u) != 0;
  const std::string decimal = std::to_string(v);
  Require(ReadInteger(spaces + decimal) == v, "a decimal value does not read back");
  // Negative values are left out, since their own minus would follow the plus and the zeros.
  if (v >= 0) Require(ReadInteger(spaces + "+" + zeros + decimal) == v, "+decimal does not read");
  // Negative values are spelled by their bit pattern, -1 as "$ffffffff"; the padding zeros must
  // not count towards the eight digits.
  Require(ReadInteger(spaces + "$" + zeros + Hex(u, upper)) == v, "$hex does not read back");
  Require(ReadProfileInteger((upper ? "0X" : "0x") + zeros + Hex(u, upper), kDefault) == v,
          "0x hex does not read back");
  Require(ReadInteger(decimal + "x") == std::nullopt, "a trailing character was accepted");
  return 0;
}

}  // namespace zv::fuzz::integer
