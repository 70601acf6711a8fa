#pragma once
// How the launcher speaks: one line "zi-virizadered: message" on standard error, in
// UTF-8, every name and path in quotes with its bytes escaped as the line trace escapes
// them (EscapeBytes), so an ESC in a folder name is shown, never acted on, and a byte
// that is no character names exactly the path it is about.
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace zv::launcher {

// The text with its subjects filled in as every message shows them, in UTF-8.
// command, where given: a command of the message's own (UTF-8, in the shell's words) for
// the "%s" after the subjects', as it is, so that a person can copy it.
std::string Shown(const char* text, std::span<const std::string_view> subjects,
                  std::string_view command = {});
std::string Shown(const char* text, std::initializer_list<std::string_view> subjects);

// Ends the launcher with exit status 1. text: Windows-1252, with a "%s" for each subject
// (a text ending in ": " takes its subject at the end); subjects: raw bytes; error:
// errno, whose text follows in parentheses.
[[noreturn]] void Fail(const char* text, std::span<const std::string_view> subjects, int error = 0,
                       std::string_view command = {});
[[noreturn]] void Fail(const char* text, std::initializer_list<std::string_view> subjects = {},
                       int error = 0);

}  // namespace zv::launcher
