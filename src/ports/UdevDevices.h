#pragma once
// The serial devices as udev knows them: every device of the subsystem tty with its
// properties, read from udev's database and sysfs attributes, never by opening it. Where
// udev's daemon has not described a device (a container), a USB device's own attributes
// and the by-id folder stand in. libudev is loaded at the first listing or watch.
#include <memory>
#include <string>

#include "ports/PortLink.h"
#include "ports/SerialDevices.h"

struct udev;
struct udev_monitor;

namespace zv {

class UdevSerialDevices : public SerialDeviceSource {
 public:
  explicit UdevSerialDevices(std::string byIdDir = kSerialById);
  ~UdevSerialDevices() override;
  UdevSerialDevices(const UdevSerialDevices&) = delete;
  UdevSerialDevices& operator=(const UdevSerialDevices&) = delete;

  std::vector<SerialDevice> List() override;
  // udev's announcements of tty devices after its rules ran, so that the by-id link and
  // the final owner are there; -1 where udev's daemon cannot be heard.
  int ChangeDescriptor() override;
  void TakeChanges() override;

 private:
  udev* Context();

  std::string byIdDir_;
  udev* udev_ = nullptr;
  bool contextTried_ = false;
  udev_monitor* monitor_ = nullptr;
  bool monitorTried_ = false;
};

}  // namespace zv
