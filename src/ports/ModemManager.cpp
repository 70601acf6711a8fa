/*
 * Looks for a running ModemManager in the process folder, tells from a device's kind and node name
 * whether it would be probed, and fills in the notice about it.
 */
#include "ports/ModemManager.h"

#include <filesystem>
#include <fstream>

#include "text/Cp1252.h"
#include "text/Messages.h"

namespace zv {

bool ModemManagerRunning(const std::string& procDir) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(procDir, error), end; !error && it != end;
       it.increment(error)) {
    const std::string pid = it->path().filename().string();
    // Only folders named by digits are processes. One that ends meanwhile has no readable comm,
    // and the search goes on.
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream comm(it->path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name == "ModemManager") return true;
  }
  return false;
}

bool ModemManagerMayProbe(const SerialDevice& device) {
  if (device.kind != SerialDevice::Kind::Usb || device.modemManagerIgnores) return false;
  // Without a slash find_last_of gives npos, and npos + 1 is 0, so the whole name is kept.
  const std::string name = device.node.substr(device.node.find_last_of('/') + 1);
  return name.rfind("ttyACM", 0) == 0 || name.rfind("ttyUSB", 0) == 0;
}

std::string ModemManagerText(const SerialDevice& device) {
  const auto id = [](const std::string& value) {
    // An unknown id shows as an ellipsis, 0x85 in Windows-1252.
    return value.empty() ? std::string("\x85") : Utf8ToCp1252(value);
  };
  return msg::Format(msg::ModemManagerNotice, {id(device.vendorId), id(device.productId)});
}

}  // namespace zv
