#include "journal/JournalText.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "text/ByteEscape.h"
#include "text/Cp1252.h"

namespace zv {
namespace {

// A byte that Windows-1252 gives no printable character: a control byte, DEL, or one of
// the five it leaves undefined.
bool HasNoLetter(unsigned char c) {
  return c < 0x20 || c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

}  // namespace

std::string JournalTime(std::chrono::system_clock::time_point at) {
  using namespace std::chrono;
  const auto sinceEpoch = duration_cast<milliseconds>(at.time_since_epoch()).count();
  // Before 1970 the division rounds toward zero; the floor keeps the milliseconds right.
  long long seconds = sinceEpoch / 1000;
  long long ms = sinceEpoch % 1000;
  if (ms < 0) {
    ms += 1000;
    --seconds;
  }
  const time_t t = static_cast<time_t>(seconds);
  tm local{};
  localtime_r(&t, &local);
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
  for (std::size_t i = 0; i < cp1252.size(); ++i) {
    const std::string_view byte = cp1252.substr(i, 1);
    const auto c = static_cast<unsigned char>(byte[0]);
    out += HasNoLetter(c) || c == '"' || c == '\\' ? EscapeBytes(byte) : Cp1252ToUtf8(byte);
  }
  out += '"';
  return out;
}

std::string JournalQuotedPath(std::string_view bytes) {
  return '"' + EscapeName(bytes) + '"';
}

}  // namespace zv
