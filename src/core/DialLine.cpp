#include "core/DialLine.h"

#include <string>

#include "core/Protocol.h"
#include "text/Errors.h"
#include "text/Limits.h"
#include "text/Messages.h"
#include "text/Text.h"

namespace zv {
namespace {
std::int32_t Add32(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
}  // namespace

std::string DialLine(const TSettings& settings, std::string_view command) {
  Text line(settings.DialPrefix);
  line += command;
  line += settings.DialSuffix;
  line += protocol::CR;
  return line.str();
}

std::size_t DialLineLength(const TSettings& settings, std::string_view command) {
  return settings.DialPrefix.size() + command.size() + settings.DialSuffix.size() + 1;
}

std::string SendableDialLine(const TSettings& settings, std::string_view command) {
  const std::size_t length = DialLineLength(settings, command);
  if (length > limits::Text)
    throw Exception(
        msg::Format(msg::DialLineTooLong, {std::to_string(length), std::to_string(limits::Text)}));
  return DialLine(settings, command);
}

std::int32_t DialTime(const TSettings& settings, std::string_view text) {
  // Every line gets 1000 ms, about what a modem takes to read a command line and answer
  // it; a comma gets WaitComma on top because the modem pauses there (register S8,
  // 2 s by default), every other character the time to dial it.
  if (text.empty()) return 1000;
  std::int32_t budget = Add32(1000, settings.WaitStart);
  for (char c : text) budget = Add32(budget, c == ',' ? settings.WaitComma : settings.WaitNumber);
  return budget;
}

}  // namespace zv
