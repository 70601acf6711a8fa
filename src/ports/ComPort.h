#pragma once
#include <cstdint>
#include <string>

// The modem's port number, decided here for the program, the port prompt and the profile
// checker. Settings.Com holds 16 bits, but the serial component holds the port in 8: the
// program opens COM1 to COM255 (through a COMn link beside it, else /dev/ttyS<n-1>), so
// Com=261 opens COM5, and a Com whose low 8 bits are 0 (Com=256) names no port and
// nothing is sent. The port prompt takes any number but 0; its two characters keep every
// answer to a port of that range.
namespace zv {

inline constexpr int FirstPort = 1;
inline constexpr int LastPort = 255;

// The port that the program opens for com; 0 for none.
inline std::uint8_t PortOf(std::int16_t com) {
  return static_cast<std::uint8_t>(com);
}

// The driver's name of a port number: "COM1:" for 1.
inline std::string PortName(std::uint8_t port) {
  return "COM" + std::to_string(port) + ":";
}

// "COM1": the port's name without the driver's colon, as texts name it.
inline std::string PortLabel(std::uint8_t port) {
  return "COM" + std::to_string(port);
}

}  // namespace zv
