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

// The same for a name a person reads, such as a file path: a well-formed UTF-8 sequence
// of a printable character beyond ASCII stays as it is, so "Büro" reads as it is
// written; C1 controls and the bytes of a malformed sequence are escaped one by one.
std::string EscapeName(std::string_view bytes);

// The bytes as one word that a shell reads back as exactly these bytes, for a command that
// a message suggests: as they stand where they hold nothing the shell acts on (letters,
// digits, printable characters beyond ASCII and "%+,-./:=@_"), else in single quotes; bytes
// that are no printable character (a control, a malformed sequence) make it bash's $'...'
// with \xNN, so that the word stays exact and nothing of it reaches the terminal.
std::string ShellWord(std::string_view bytes);

}  // namespace zv
