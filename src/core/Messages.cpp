/*
 * Splits a text at its first "%s" to insert one argument; without one, substr up to npos keeps the
 * whole text.
 */
#include "core/Messages.h"

namespace zv::msg {

std::string Format(std::string_view text, std::string_view argument) {
  const auto at = text.find("%s");
  std::string result(text.substr(0, at));
  if (at == std::string_view::npos && !result.empty() && result.back() != ' ') result += ' ';
  result += argument;
  if (at != std::string_view::npos) result += text.substr(at + 2);
  return result;
}

}  // namespace zv::msg
