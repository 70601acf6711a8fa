#pragma once
// The pieces of a journal line: the time stamp and the quoted texts. A journal line is
// UTF-8 and one line whatever the texts hold: control bytes, quotes and backslashes are
// escaped, so a line never breaks and every byte can be read back.
#include <chrono>
#include <string>
#include <string_view>

namespace zv {

// The local time in ISO 8601 with milliseconds and the zone's offset:
// "2026-12-24T10:15:02.120+01:00".
std::string JournalTime(std::chrono::system_clock::time_point at);

// A Windows-1252 text (of the modem or the profile) between double quotes, as UTF-8.
// Control bytes and DEL become \r, \n, \t or \xNN, the five bytes Windows-1252 leaves
// undefined \xNN, and " and \ get a backslash.
std::string JournalQuoted(std::string_view cp1252);

// A path (bytes in the system's encoding, UTF-8 as a rule) between double quotes, as
// every diagnostic names one (EscapeName): printable UTF-8 stays, control bytes and bytes
// of no well-formed sequence become escapes as above.
std::string JournalQuotedPath(std::string_view bytes);

}  // namespace zv
