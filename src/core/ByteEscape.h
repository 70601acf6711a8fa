#pragma once
// How the program's diagnostics show bytes: the line trace, the paths it names and the
// modem simulator's log all write them this one way.
#include <string>
#include <string_view>

namespace zv {

// The bytes with carriage return, line feed and tab as \r, \n and \t, a quote and a
// backslash as \" and \\, every other control byte and every byte from 0x7F on as \xNN
// (upper-case hex): printable ASCII stays, so a line shows exactly what went over, and
// nothing of it can move a terminal's cursor or name a path that does not exist.
std::string EscapeBytes(std::string_view bytes);

}  // namespace zv
