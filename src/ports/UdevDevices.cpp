#include "ports/UdevDevices.h"

#include <libudev.h>

#include <string_view>

namespace zv {
namespace {

std::string Value(const char* text) {
  return text != nullptr ? std::string(text) : std::string();
}

TtyRecord Record(udev_device* device) {
  TtyRecord r;
  r.node = Value(udev_device_get_devnode(device));
  for (udev_list_entry* e = udev_device_get_properties_list_entry(device); e != nullptr;
       e = udev_list_entry_get_next(e))
    r.properties[Value(udev_list_entry_get_name(e))] = Value(udev_list_entry_get_value(e));
  const std::string path = Value(udev_device_get_syspath(device));
  r.isVirtual = path.find("/devices/virtual/") != std::string::npos;
  r.uartType = Value(udev_device_get_sysattr_value(device, "type"));
  if (r.properties.count("ID_BUS") != 0) return r;
  // Without udev's daemon: the USB device above the tty tells its own names.
  udev_device* usb = udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device");
  if (usb == nullptr) return r;
  r.properties["ID_BUS"] = "usb";
  const std::pair<const char*, const char*> attributes[] = {{"ID_VENDOR", "manufacturer"},
                                                            {"ID_MODEL", "product"},
                                                            {"ID_SERIAL_SHORT", "serial"},
                                                            {"ID_VENDOR_ID", "idVendor"},
                                                            {"ID_MODEL_ID", "idProduct"}};
  for (const auto& [key, attribute] : attributes)
    r.properties[key] = Value(udev_device_get_sysattr_value(usb, attribute));
  return r;
}

}  // namespace

UdevSerialDevices::UdevSerialDevices(std::string byIdDir)
    : byIdDir_(std::move(byIdDir)), udev_(udev_new()) {}

UdevSerialDevices::~UdevSerialDevices() {
  if (monitor_ != nullptr) udev_monitor_unref(monitor_);
  if (udev_ != nullptr) udev_unref(udev_);
}

std::vector<SerialDevice> UdevSerialDevices::List() {
  std::vector<SerialDevice> devices;
  if (udev_ == nullptr) return devices;
  udev_enumerate* list = udev_enumerate_new(udev_);
  if (list == nullptr) return devices;
  if (udev_enumerate_add_match_subsystem(list, "tty") >= 0 &&
      udev_enumerate_scan_devices(list) >= 0) {
    for (udev_list_entry* e = udev_enumerate_get_list_entry(list); e != nullptr;
         e = udev_list_entry_get_next(e)) {
      udev_device* device = udev_device_new_from_syspath(udev_, udev_list_entry_get_name(e));
      if (device == nullptr) continue;
      std::optional<SerialDevice> d = DescribeTty(Record(device));
      udev_device_unref(device);
      if (!d) continue;
      if (d->stableName.empty()) d->stableName = StableName(d->node, byIdDir_);
      devices.push_back(std::move(*d));
    }
  }
  udev_enumerate_unref(list);
  SortDevices(devices);
  return devices;
}

int UdevSerialDevices::ChangeDescriptor() {
  // Heard from only while someone listens: a start that never opens the chooser makes none.
  if (monitor_ == nullptr && !monitorTried_ && udev_ != nullptr) {
    monitorTried_ = true;
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (monitor_ != nullptr &&
        (udev_monitor_filter_add_match_subsystem_devtype(monitor_, "tty", nullptr) < 0 ||
         udev_monitor_enable_receiving(monitor_) < 0)) {
      udev_monitor_unref(monitor_);
      monitor_ = nullptr;
    }
  }
  return monitor_ != nullptr ? udev_monitor_get_fd(monitor_) : -1;
}

void UdevSerialDevices::TakeChanges() {
  if (monitor_ == nullptr) return;
  while (udev_device* device = udev_monitor_receive_device(monitor_)) udev_device_unref(device);
}

}  // namespace zv
