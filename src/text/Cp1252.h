#pragma once
#include <string>
#include <string_view>

// Conversions between the program's Windows-1252 texts and Unicode.
namespace zv {
std::u16string Cp1252ToUtf16(std::string_view text);
// Characters that Windows-1252 cannot hold become "?".
std::string Utf16ToCp1252(std::u16string_view text);
// For the console: standard output and standard error speak UTF-8.
std::string Cp1252ToUtf8(std::string_view text);
// Malformed sequences (overlong forms among them) and characters outside Windows-1252
// become "?".
std::string Utf8ToCp1252(std::string_view text);
// The system's text for an error number (strerror), which speaks the locale's language
// in the locale's code set, as Windows-1252.
std::string SystemErrorText(int error);
}  // namespace zv
