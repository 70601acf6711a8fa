/*
 * Fills message templates in one pass from left to right; the two shorter overloads end in the
 * span version.
 */
#include "text/Messages.h"

namespace zv::msg {

std::string Format(std::string_view text, std::span<const std::string_view> arguments) {
  std::string result;
  std::size_t from = 0;
  for (const std::string_view argument : arguments) {
    const std::size_t at = text.find("%s", from);
    if (at == std::string_view::npos) {
      // The rest of the text goes out once: from then stands at its end, so further arguments are
      // only appended, and "Befehl:" with "X" gives "Befehl: X".
      result += text.substr(from);
      from = text.size();
      if (!result.empty() && result.back() != ' ') result += ' ';
    } else {
      result += text.substr(from, at - from);
      from = at + 2;
    }
    result += argument;
  }
  result += text.substr(from);
  return result;
}

std::string Format(std::string_view text, std::initializer_list<std::string_view> arguments) {
  return Format(text, std::span(arguments.begin(), arguments.size()));
}

std::string Format(std::string_view text, std::string_view argument) {
  return Format(text, {argument});
}

}  // namespace zv::msg
