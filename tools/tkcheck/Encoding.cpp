/*
 * Guesses a profile's encoding from its raw bytes: UTF-16 by its mark or its pattern of zero
 * bytes, UTF-8 by decoding every sequence.
 */
#include "tkcheck/Encoding.h"

#include <algorithm>

#include "text/Utf8.h"

namespace zv::check {

Utf16 LooksLikeUtf16(std::string_view bytes) {
  if (bytes.substr(0, 2) == "\xFF\xFE") return Utf16::LittleEndian;
  if (bytes.substr(0, 2) == "\xFE\xFF") return Utf16::BigEndian;
  // Rounded down to an even count so that bytes[i + 1] stays in range: 7 bytes give 6.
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
    // A CR before an LF is passed over, so CR LF counts as one line end, at the LF.
    if (c == '\n' || (c == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))) ++line;
    if (static_cast<unsigned char>(c) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t size = Utf8SequenceAt(bytes, i).length;
    // One invalid sequence discards all lines found so far, as the text then isn't UTF-8.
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
