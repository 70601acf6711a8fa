#include "tkcheck/Encoding.h"

#include <algorithm>

namespace zv::check {
namespace {

// The length of the well-formed UTF-8 sequence of more than one byte at i, 0 for none.
std::size_t SequenceAt(std::string_view bytes, std::size_t i) {
  const auto byte = [&bytes](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
  const unsigned char b = byte(i);
  std::size_t extra = 0;
  char32_t cp = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    extra = 1;
    cp = b & 0x1Fu;
  } else if (b >= 0xE0 && b <= 0xEF) {
    extra = 2;
    cp = b & 0x0Fu;
  } else if (b >= 0xF0 && b <= 0xF4) {
    extra = 3;
    cp = b & 0x07u;
  } else {
    return 0;
  }
  if (i + extra >= bytes.size()) return 0;
  for (std::size_t k = 1; k <= extra; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3Fu);
  }
  constexpr char32_t kShortest[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kShortest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return extra + 1;
}

}  // namespace

Utf16 LooksLikeUtf16(std::string_view bytes) {
  if (bytes.substr(0, 2) == "\xFF\xFE") return Utf16::LittleEndian;
  if (bytes.substr(0, 2) == "\xFE\xFF") return Utf16::BigEndian;
  const std::size_t n = std::min<std::size_t>(bytes.size(), 64) & ~std::size_t{1};
  if (n < 4) return Utf16::No;
  bool little = true;
  bool big = true;
  for (std::size_t i = 0; i < n; i += 2) {
    little = little && bytes[i] != '\0' && bytes[i + 1] == '\0';
    big = big && bytes[i] == '\0' && bytes[i + 1] != '\0';
  }
  return little ? Utf16::LittleEndian : big ? Utf16::BigEndian : Utf16::No;
}

Utf8Lines FindUtf8Lines(std::string_view bytes) {
  Utf8Lines found;
  std::size_t line = 1;
  std::size_t counted = 0;  // the last line counted
  for (std::size_t i = 0; i < bytes.size();) {
    const char c = bytes[i];
    if (c == '\n' || (c == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))) ++line;
    if (static_cast<unsigned char>(c) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t size = SequenceAt(bytes, i);
    if (size == 0) return {};
    if (found.count == 0) {
      found.first = line;
      found.sample = bytes.substr(i, size);
    }
    if (counted != line) {
      ++found.count;
      counted = line;
    }
    i += size;
  }
  return found;
}

}  // namespace zv::check
