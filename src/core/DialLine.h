#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "profile/Settings.h"

namespace zv {

// DialPrefix + command + DialSuffix + CR, cut after its 255th character (a longer
// line loses its closing carriage return).
std::string DialLine(const TSettings& settings, std::string_view command);

// How long DialLine's line would be without the cut: prefix, command, suffix and CR.
std::size_t DialLineLength(const TSettings& settings, std::string_view command);

// DialLine for a line that goes to the modem. One that the cut would leave without its
// CR is refused with an Exception ("Wahlzeile zu lang: N Zeichen (255 max.)"): without
// the CR the modem would take the hang-up line that follows as part of the dial command.
std::string SendableDialLine(const TSettings& settings, std::string_view command);

// The wait budget of a line in milliseconds, from the bare text: 1000 for the empty
// text, else 1000 + WaitStart plus WaitComma per comma and WaitNumber per other
// character, in wrapping signed 32-bit sums.
std::int32_t DialTime(const TSettings& settings, std::string_view text);

}  // namespace zv
