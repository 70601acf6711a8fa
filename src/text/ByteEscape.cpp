/*
 * Turns raw bytes into text for diagnostics, for names and for a shell. EscapeBytes does the
 * escaping; the other two walk the input by UTF-8 sequence and call it, EscapeName for single
 * bytes and ShellWord for the whole word.
 */
#include "text/ByteEscape.h"

#include <cctype>
#include <cstddef>
#include <cstring>

#include "text/Utf8.h"

namespace zv {

std::string EscapeName(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    // A printable character from U+00A0 on stays as it is.
    const Utf8Char c = Utf8SequenceAt(bytes, i);
    // U+0085, the bytes C2 85, fails the second test and comes out as \xC2\x85, one byte per pass.
    if (c.length > 0 && c.code >= 0xA0) {
      out.append(bytes.substr(i, c.length));
      i += c.length;
    } else {
      out += EscapeBytes(bytes.substr(i, 1));
      ++i;
    }
  }
  return out;
}

std::string EscapeBytes(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        if (b < 0x20 || b >= 0x7F) {
          out += "\\x";
          // Two digits even for small values: 7 gives \x07. Bash reads at most two after \x, so a
          // digit that follows stays separate.
          out += kHex[b >> 4];
          out += kHex[b & 0xF];
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string ShellWord(std::string_view bytes) {
  // An empty word needs quotes, or the shell would drop it.
  bool plain = !bytes.empty();
  bool printable = true;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const Utf8Char c = Utf8SequenceAt(bytes, i);
    if (c.length > 0) {
      // ASCII has to come back with length 0, or a plain letter would count as unprintable here.
      printable = printable && c.code >= 0xA0;
      i += c.length;
      continue;
    }
    const auto b = static_cast<unsigned char>(bytes[i++]);
    if (b < 0x20 || b >= 0x7F) {
      printable = false;
    } else if (!std::isalnum(b) && std::strchr("%+,-./:=@_", b) == nullptr) {
      plain = false;
    }
  }
  if (!printable) {
    // EscapeBytes writes \r, \n, \t, \" and \\ as $'...' reads them; a single quote
    // needs its backslash too.
    std::string out = "$'";
    for (const char c : EscapeBytes(bytes)) {
      if (c == '\'') out += '\\';
      out += c;
    }
    return out + "'";
  }
  if (plain) return std::string(bytes);
  std::string out = "'";
  for (const char c : bytes) {
    if (c == '\'') {
      // Nothing escapes a quote inside single quotes, so this closes them, adds \' and reopens:
      // it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace zv
