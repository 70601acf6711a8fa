#pragma once
#include <cstddef>

// Every maximum length of the program's texts, in characters (bytes of Windows-1252).
namespace zv::limits {
inline constexpr std::size_t Text = 255;               // any text without a smaller maximum
inline constexpr std::size_t Entry = 255;              // one name=value entry of a list
inline constexpr std::size_t ProfileName = 127;        // a section name or key in a profile
inline constexpr std::size_t ProfileValue = 255;       // a value read from a profile
inline constexpr std::size_t SectionKeyBuffer = 8192;  // bytes that list the keys of a section
inline constexpr std::size_t SettingsName = 80;
inline constexpr std::size_t ModemCommand = 20;  // ModemInit, DialPrefix, DialSuffix
inline constexpr std::size_t BatchCommand = 80;
inline constexpr std::size_t Parameter = 10;        // examined part of a command-line parameter
inline constexpr std::size_t WaitSwitchNumber = 8;  // digits read after -W
inline constexpr std::size_t ReceiveLine = 100;
// Answer lines one exchange keeps for those it tells (the first ones and the last; a
// row of empty lines counts as one): a far side that floods the line costs no more.
inline constexpr std::size_t AnswerLines = 1000;
inline constexpr std::size_t Answer = 80;  // typed answer, chosen value, alternative
inline constexpr std::size_t SavedCaption = 40;
inline constexpr std::size_t PortAnswer = 2;  // characters of the port prompt's answer
// Shown on the status line, cut in the middle beyond these: a text within a message, and
// the modem's last answer, which stands beside the rest of its message.
inline constexpr std::size_t StatusText = 120;
inline constexpr std::size_t StatusAnswer = 40;
// The modem terminal: a typed line (its CR comes on top), the typed lines Up and Down
// bring back, the lines its history keeps (the oldest go first).
inline constexpr std::size_t TerminalLine = 255;
inline constexpr std::size_t TerminalRecall = 20;
inline constexpr std::size_t TerminalHistory = 1000;
}  // namespace zv::limits
