#pragma once
// A port bound to a network address instead of a device: "tcp://HOST:PORT" (a raw byte
// stream) or "rfc2217://HOST:PORT" (Telnet with the COM port option). An IPv6 address
// stands in brackets: "rfc2217://[::1]:7012". The binding is the installation's COMn
// symbolic link whose target is that text (core/PortDevice.h finds it); nothing else (no
// profile) names an address.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zv {

struct PortAddress {
  enum class Kind { Tcp, Rfc2217 };
  Kind kind = Kind::Tcp;
  std::string host;  // without the brackets of an IPv6 address
  std::uint16_t port = 0;

  // The address as it is written, brackets around a host with a colon.
  std::string Text() const;
};

// The address a text names, nothing when it names none: an unknown scheme, an empty
// host, a port outside 1..65535, a blank or control byte anywhere.
std::optional<PortAddress> ParsePortAddress(std::string_view text);

}  // namespace zv
