/*
 * Turns times and byte strings into text that stays on one line. The two quoting functions differ
 * in how they read bytes from 0x80 up: JournalQuoted takes each as one Windows-1252 character,
 * JournalQuotedPath takes valid UTF-8 sequences whole and escapes the rest. Both double a
 * backslash in the input, so the escapes from AppendEscape remain distinguishable from it.
 */
#include "core/JournalText.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "core/Cp1252.h"

namespace zv {
namespace {

void AppendEscape(std::string& out, unsigned char c) {
  switch (c) {
    case '\r':
      out += "\\r";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\t':
      out += "\\t";
      return;
    default: {
      static constexpr char kHex[] = "0123456789ABCDEF";
      // Two digits in every case, so that a digit following in the text is not taken for part of
      // the escape: 0x1B gives "\x1B".
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
}

bool IsControl(unsigned char c) {
  return c < 0x20 || c == 0x7F;
}

bool IsUndefinedCp1252(unsigned char c) {
  return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

// The length of the valid UTF-8 sequence at the start of text, 0 when there is none.
// Overlong forms, surrogates and code points beyond U+10FFFF are not valid.
std::size_t Utf8Length(std::string_view text) {
  // There is no bounds check here: text must not be empty, which the caller's loop ensures, and
  // later bytes are read only after the size check.
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // The second byte alone decides these cases: E0 9F would be an overlong form, and ED A0 starts
    // the surrogates at U+D800.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // F0 90 begins at U+10000, the first code point that needs four bytes; F4 8F ends at U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  // U+0080..U+009F are control characters too.
  if (lead == 0xC2 && byte(1) <= 0x9F) return 0;
  return length;
}

}  // namespace

std::string JournalTime(std::chrono::system_clock::time_point at) {
  using namespace std::chrono;
  const auto sinceEpoch = duration_cast<milliseconds>(at.time_since_epoch()).count();
  // Before 1970 the division rounds toward zero; the floor keeps the milliseconds right.
  long long seconds = sinceEpoch / 1000;
  long long ms = sinceEpoch % 1000;
  // One millisecond before 1970 gives 0 s and -1 ms, which becomes -1 s and 999 ms.
  if (ms < 0) {
    ms += 1000;
    --seconds;
  }
  const time_t t = static_cast<time_t>(seconds);
  tm local{};
  localtime_r(&t, &local);
  // tm_gmtoff is in seconds east of UTC: -12600 gives -210 minutes, printed as "-03:30". The sign
  // is printed separately, so the digits come from the absolute value.
  const long offset = local.tm_gmtoff / 60;
  const long offsetMinutes = std::labs(offset);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03lld%c%02ld:%02ld",
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec, ms, offset < 0 ? '-' : '+', offsetMinutes / 60, offsetMinutes % 60);
  return buffer;
}

std::string JournalQuoted(std::string_view cp1252) {
  std::string out;
  out.reserve(cp1252.size() + 2);
  out += '"';
  for (const char ch : cp1252) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsControl(c) || IsUndefinedCp1252(c)) {
      AppendEscape(out, c);
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x80) {
      out += ch;
    } else {
      out += Cp1252ToUtf8(std::string_view(&ch, 1));
    }
  }
  out += '"';
  return out;
}

std::string JournalQuotedPath(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 2);
  out += '"';
  while (!bytes.empty()) {
    const auto c = static_cast<unsigned char>(bytes.front());
    std::size_t taken = 1;
    if (IsControl(c)) {
      AppendEscape(out, c);
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += bytes.front();
    } else if (c < 0x80) {
      out += bytes.front();
    } else if (const std::size_t n = Utf8Length(bytes); n > 0) {
      out.append(bytes.substr(0, n));
      taken = n;
    } else {
      // Only this one byte is consumed, and the next is judged afresh: C3 28 becomes "\xC3(".
      AppendEscape(out, c);
    }
    bytes.remove_prefix(taken);
  }
  out += '"';
  return out;
}

}  // namespace zv
