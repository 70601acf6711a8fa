#pragma once
// ModemManager, found on most desktops, opens every newly plugged ttyACM and ttyUSB device
// for some seconds to probe it with AT commands, and keeps a modem it recognises. The
// program says so once and names the udev rule that keeps it away; it changes no file of
// the system.
#include <string>

#include "ports/SerialDevices.h"

namespace zv {

// Whether a process named ModemManager runs, as the process folder lists them.
bool ModemManagerRunning(const std::string& procDir = "/proc");

// Whether ModemManager would probe the device: a USB ttyACM or ttyUSB that udev does not
// tell it to leave alone.
bool ModemManagerMayProbe(const SerialDevice& device);

// The notice with the rule for the device's vendor and product, in Windows-1252.
std::string ModemManagerText(const SerialDevice& device);

}  // namespace zv
