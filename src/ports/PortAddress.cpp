/*
 * Turns the text of a network port into a PortAddress and back. Both directions read the same
 * table of schemes, and the parser accepts a host with a colon only in brackets, which is how Text
 * writes it.
 */
#include "ports/PortAddress.h"

#include "text/IntParse.h"

namespace zv {

namespace {

struct Scheme {
  std::string_view prefix;
  PortAddress::Kind kind;
};

constexpr Scheme kSchemes[] = {{"tcp://", PortAddress::Kind::Tcp},
                               {"rfc2217://", PortAddress::Kind::Rfc2217}};

std::string_view PrefixOf(PortAddress::Kind kind) {
  for (const Scheme& s : kSchemes)
    if (s.kind == kind) return s.prefix;
  return {};
}

// The range check comes before the cast, so no value is cut to 16 bits: 65536 is refused and does
// not become 0.
std::optional<std::uint16_t> PortNumber(std::string_view digits) {
  const auto n = ReadDigits(digits, 5);
  if (!n || *n < 1 || *n > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(*n);
}

}  // namespace

std::string PortAddress::Text() const {
  std::string text(PrefixOf(kind));
  if (host.find(':') != std::string::npos) {
    text += '[' + host + ']';
  } else {
    text += host;
  }
  return text + ':' + std::to_string(port);
}

std::optional<PortAddress> ParsePortAddress(std::string_view text) {
  for (char c : text) {
    // As a signed char, a byte above 0x7F would be negative and be taken for a control byte.
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7F) return std::nullopt;
  }
  PortAddress address;
  std::string_view rest;
  for (const Scheme& s : kSchemes) {
    if (text.substr(0, s.prefix.size()) == s.prefix) {
      address.kind = s.kind;
      rest = text.substr(s.prefix.size());
      break;
    }
  }
  // Covers an unknown scheme as well as nothing after a known one, and makes front() below valid.
  if (rest.empty()) return std::nullopt;
  std::string_view host;
  std::string_view port;
  if (rest.front() == '[') {
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':')
      return std::nullopt;
    // For "[::1]:7012" close is 4: the host is "::1" and the port starts at 6.
    host = rest.substr(1, close - 1);
    port = rest.substr(close + 2);
    if (host.find(':') == std::string_view::npos) return std::nullopt;
  } else {
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    // A colon left over means an IPv6 address without brackets, where "::1:7012" could not be
    // split with certainty.
    if (host.find_first_of(":[]") != std::string_view::npos) return std::nullopt;
  }
  if (host.empty() || host.find_first_of("/?#@") != std::string_view::npos) return std::nullopt;
  const auto number = PortNumber(port);
  if (!number) return std::nullopt;
  address.host = std::string(host);
  address.port = *number;
  return address;
}

}  // namespace zv
