// The journal's quoted texts: whatever bytes a modem or a profile holds, the quote is one
// line of UTF-8 without a control byte, and reading its escapes back gives every byte.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "Targets.h"
#include "journal/JournalText.h"
#include "text/Cp1252.h"

namespace zv::fuzz::journal {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The length of the UTF-8 sequence at the start of text that the format allows: a code
// point in its shortest form, no surrogate, none beyond U+10FFFF and no C1 control. 0
// when there is none.
std::size_t Utf8Length(std::string_view text) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  std::size_t n = 0;
  std::uint32_t cp = 0;
  if (byte(0) < 0x80) return 1;
  if ((byte(0) & 0xE0) == 0xC0) {
    n = 2;
    cp = byte(0) & 0x1F;
  } else if ((byte(0) & 0xF0) == 0xE0) {
    n = 3;
    cp = byte(0) & 0x0F;
  } else if ((byte(0) & 0xF8) == 0xF0) {
    n = 4;
    cp = byte(0) & 0x07;
  } else {
    return 0;
  }
  if (text.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (byte(i) & 0x3F);
  }
  constexpr std::uint32_t kLeast[] = {0, 0, 0xA0, 0x800, 0x10000};
  if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// The bytes a quote stands for: escapes give their byte, a UTF-8 sequence goes through
// decode (kept as it is for a path, back to Windows-1252 for a text). Nothing when the
// quote breaks a rule of the format.
template <typename Decode>
std::optional<std::string> Unquote(std::string_view quoted, Decode decode) {
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return std::nullopt;
  std::string_view body = quoted.substr(1, quoted.size() - 2);
  std::string bytes;
  while (!body.empty()) {
    const auto c = static_cast<unsigned char>(body.front());
    if (c < 0x20 || c == 0x7F) return std::nullopt;
    if (c == '"') return std::nullopt;  // a quote inside must be escaped
    if (c == '\\') {
      if (body.size() < 2) return std::nullopt;
      const char e = body[1];
      if (e == 'r' || e == 'n' || e == 't' || e == '"' || e == '\\') {
        bytes += e == 'r' ? '\r' : e == 'n' ? '\n' : e == 't' ? '\t' : e;
        body.remove_prefix(2);
      } else if (e == 'x' && body.size() >= 4 && HexDigit(body[2]) >= 0 && HexDigit(body[3]) >= 0) {
        bytes += static_cast<char>(HexDigit(body[2]) * 16 + HexDigit(body[3]));
        body.remove_prefix(4);
      } else {
        return std::nullopt;
      }
      continue;
    }
    const std::size_t n = Utf8Length(body);
    if (n == 0) return std::nullopt;
    bytes += decode(body.substr(0, n));
    body.remove_prefix(n);
  }
  return bytes;
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string text = JournalQuoted(input);
  const auto fromText = Unquote(text, [](std::string_view utf8) { return Utf8ToCp1252(utf8); });
  Require(fromText.has_value(), "a quoted text breaks the journal's format");
  Require(*fromText == input, "a quoted text does not give back its bytes");
  const std::string path = JournalQuotedPath(input);
  const auto fromPath = Unquote(path, [](std::string_view utf8) { return std::string(utf8); });
  Require(fromPath.has_value(), "a quoted path breaks the journal's format");
  Require(*fromPath == input, "a quoted path does not give back its bytes");
  return 0;
}

}  // namespace zv::fuzz::journal
