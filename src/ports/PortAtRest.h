#pragma once
// A port while nothing is sent: what it is bound to, as the main window shows it
// ("COM1 → /dev/ttyUSB0 (U.S. Robotics 56K) · 9600 8N1"), and its mark, by which the
// window tells that the modem behind the port is not the one it initialised: the port
// bound anew, or its device gone and plugged in again. Nothing is opened: links, the
// device node and the kernel's files of the USB device are read. The words are UTF-8,
// as the status line's: they hold an arrow and the system's paths.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ports/PortDevice.h"

namespace zv {

// The name a USB device gives itself, its maker and its product ("U.S. Robotics 56K"),
// as the kernel keeps them under sysDir for the device node (what udev's ID_VENDOR_ENC
// and ID_MODEL_ENC hold); empty for a device that is no USB one or names itself not.
std::string UsbDeviceName(const std::string& node, const std::string& sysDir = "/sys");

// "9600 8N1": bits per second, data bits, parity (N, O, E, M or S) and stop bits.
std::string LineSettingsText(std::uint32_t bitsPerSecond, int dataBits, char parity,
                             std::string_view stopBits);

// What the port reaches, looked at now.
struct PortAtRest {
  enum class Reach {
    Device,    // a character device that is there
    Address,   // a network address
    Missing,   // a link that leads nowhere, a built-in port that does not exist
    NoDevice,  // a file or a folder of the user's own at COMn, or no device file
    Console,   // the system console, which the modem line never opens
    NoPort,    // port 0: the profile's Com names none
  };
  std::uint8_t port = 0;
  Reach reach = Reach::Missing;
  std::string device;   // the device reached, else what was looked for; the address
  std::string name;     // a USB device's own name; empty when it has none
  bool rawTcp = false;  // an address whose line the server sets alone
};

// Port n of programDir, as FindPortDevice finds it.
PortAtRest LookAtPort(std::string_view programDir, std::uint8_t n,
                      const std::string& sysDir = "/sys",
                      const std::string& consolesFile = "/proc/consoles");

// The binding with the line settings (LineSettingsText) that every exchange uses.
std::string PortAtRestText(const PortAtRest& port, const std::string& lineSettings);

// Which modem a port leads to, as far as the files tell: the device reached and its node,
// which a device plugged in again gets anew (another inode or change time); the address.
struct PortMark {
  std::string reached;  // empty when the port reaches nothing
  dev_t rdev = 0;
  dev_t dev = 0;
  ino_t ino = 0;
  std::int64_t changedSec = 0;
  std::int64_t changedNsec = 0;
  bool operator==(const PortMark&) const = default;
};
// A system console, which the modem line never opens, reaches nothing.
PortMark MarkPort(std::string_view programDir, std::uint8_t n,
                  const std::string& consolesFile = "/proc/consoles");

}  // namespace zv
