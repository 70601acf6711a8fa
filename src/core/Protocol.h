#pragma once
// The bytes and names the program shares with the modem and with its installations.
// They are not texts a person reads (those are in Messages.h): changing one breaks the
// modem's dialogue or every installed profile.
#include <cstddef>

namespace zv::protocol {

// Every line sent to the modem ends with a carriage return; the modem's answer lines end
// with one, and the line feeds between them are dropped.
inline constexpr char CR = '\r';
inline constexpr char LF = '\n';
// Sent after every run, in batch S and when a run is cut short.
inline constexpr const char* HangUpLine = "ATH\r";
// What every Hayes modem takes of one command line: this many characters after its "AT",
// up to the CR (V.250's least command buffer); many modems take more.
inline constexpr std::size_t MinCommandBody = 40;
// The active profile, in the program directory.
inline constexpr const char* ProfileFileName = "Dralvent.INI";
// The journal of what was sent, in the program directory; its format is in docs/journal.md.
inline constexpr const char* JournalFileName = "Protokoll.txt";

}  // namespace zv::protocol
