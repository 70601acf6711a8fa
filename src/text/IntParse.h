#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace zv {

// Reads a 32-bit signed integer: optional leading blanks, an optional sign, then
// decimal digits, or "$" and hexadecimal digits (at most 8 after leading zeros,
// two's complement from 80000000), and nothing after them. Nothing when it does not read.
std::optional<std::int32_t> ReadInteger(std::string_view text);

// Plain decimal digits, at least one and at most `most` of them, and nothing else: a port
// or process number as it stands in a name or an option. Signs and blanks do not read.
std::optional<std::uint64_t> ReadDigits(std::string_view text, std::size_t most);

// A profile's integer value: a leading "0x" (x in either case) stands for "$";
// what does not read gives the default.
std::int32_t ReadProfileInteger(std::string_view text, std::int32_t defaultValue);

}  // namespace zv
