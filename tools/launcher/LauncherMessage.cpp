#include "launcher/LauncherMessage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "text/ByteEscape.h"
#include "text/Cp1252.h"
#include "text/Messages.h"

namespace zv::launcher {

std::string Shown(const char* text, std::span<const std::string_view> subjects,
                  std::string_view command) {
  // The texts are Windows-1252 and the subjects names in UTF-8: the text is converted
  // first, and the subjects go in escaped, readable but unable to reach the terminal.
  std::vector<std::string> shown;
  for (const std::string_view subject : subjects) shown.push_back('"' + EscapeName(subject) + '"');
  std::vector<std::string_view> filled(shown.begin(), shown.end());
  if (!command.empty()) filled.push_back(command);
  return msg::Format(Cp1252ToUtf8(text), filled);
}

std::string Shown(const char* text, std::initializer_list<std::string_view> subjects) {
  return Shown(text, std::span(subjects.begin(), subjects.size()));
}

void Fail(const char* text, std::span<const std::string_view> subjects, int error,
          std::string_view command) {
  std::string line = Shown(text, subjects, command);
  if (error != 0) line += std::string(" (") + std::strerror(error) + ")";
  std::fprintf(stderr, "zi-virizadered: %s\n", line.c_str());
  std::exit(1);
}

void Fail(const char* text, std::initializer_list<std::string_view> subjects, int error) {
  Fail(text, std::span(subjects.begin(), subjects.size()), error);
}

}  // namespace zv::launcher
