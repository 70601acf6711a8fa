/*
 * Lists the tty devices through libudev and watches for changes to them, calling the library only
 * through a table of function pointers filled at run time. List turns each device into a TtyRecord
 * with Record, passes it to DescribeTty and sorts what remains. ChangeDescriptor sets up the
 * monitor that TakeChanges drains. Both List and ChangeDescriptor share the context that Context
 * makes on demand, and the destructor releases whatever was made.
 */
#include "ports/UdevDevices.h"

#include <libudev.h>

#include <string_view>

#include "ports/SharedLibrary.h"
#include "text/Messages.h"

namespace zv {
namespace {

// The functions of libudev that are used, taken from it when the devices are first listed
// or watched.
// clang-format off
#define ZV_UDEV_FUNCTIONS(F)                                                        \
  F(udev_new) F(udev_unref)                                                         \
  F(udev_enumerate_new) F(udev_enumerate_unref) F(udev_enumerate_add_match_subsystem) \
  F(udev_enumerate_scan_devices) F(udev_enumerate_get_list_entry)                   \
  F(udev_list_entry_get_next) F(udev_list_entry_get_name) F(udev_list_entry_get_value) \
  F(udev_device_new_from_syspath) F(udev_device_unref) F(udev_device_get_devnode)   \
  F(udev_device_get_syspath) F(udev_device_get_properties_list_entry)              \
  F(udev_device_get_sysattr_value) F(udev_device_get_parent_with_subsystem_devtype) \
  F(udev_monitor_new_from_netlink) F(udev_monitor_unref)                           \
  F(udev_monitor_filter_add_match_subsystem_devtype) F(udev_monitor_enable_receiving) \
  F(udev_monitor_get_fd) F(udev_monitor_receive_device)
// clang-format on

struct Udev {
// Each name in the list becomes a pointer member of the same name, typed from the declaration in
// libudev.h. The :: makes decltype see the library's function and not the member being declared.
#define ZV_SLOT(name) decltype(&::name) name = nullptr;
  ZV_UDEV_FUNCTIONS(ZV_SLOT)
#undef ZV_SLOT
};

// libudev's functions; nullptr when it cannot be loaded, which is said once on standard
// error.
const Udev* LoadUdev() {
  // LoadOnce does the work at the first call and hands back the same pointer afterwards, so the
  // methods below call this freely instead of storing the table.
  return LoadOnce<Udev>("libudev.so.1", msg::WithoutUdev, [](SharedLibrary& library, Udev& t) {
// The same list drives the slots and the lookups, so a function added to it is both declared and
// loaded.
#define ZV_TAKE(name) library.Take(#name, t.name);
    ZV_UDEV_FUNCTIONS(ZV_TAKE)
#undef ZV_TAKE
  });
}

// libudev returns null for a missing property, attribute or device file; here that becomes an
// empty string, since building a std::string from null is undefined.
std::string Value(const char* text) {
  return text != nullptr ? std::string(text) : std::string();
}

TtyRecord Record(const Udev& u, udev_device* device) {
  TtyRecord r;
  r.node = Value(u.udev_device_get_devnode(device));
  for (udev_list_entry* e = u.udev_device_get_properties_list_entry(device); e != nullptr;
       e = u.udev_list_entry_get_next(e))
    r.properties[Value(u.udev_list_entry_get_name(e))] = Value(u.udev_list_entry_get_value(e));
  const std::string path = Value(u.udev_device_get_syspath(device));
  // The sysfs path tells it: /sys/devices/virtual/tty/tty1 is virtual, a port below a PCI device
  // is not.
  r.isVirtual = path.find("/devices/virtual/") != std::string::npos;
  r.uartType = Value(u.udev_device_get_sysattr_value(device, "type"));
  // With ID_BUS present the database has described the device, and its properties stand as they
  // are.
  if (r.properties.count("ID_BUS") != 0) return r;
  // Without udev's daemon: the USB device above the tty tells its own names.
  udev_device* usb = u.udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device");
  // No USB device above it: ID_BUS stays unset, and DescribeTty judges it as a built-in port. The
  // parent belongs to device and is not unreferenced here.
  if (usb == nullptr) return r;
  r.properties["ID_BUS"] = "usb";
  // Stored under the keys that DescribeTty reads. There is no _ENC value among them, so DeviceName
  // falls back to the plain key and turns any "_" in the name into a blank.
  const std::pair<const char*, const char*> attributes[] = {{"ID_VENDOR", "manufacturer"},
                                                            {"ID_MODEL", "product"},
                                                            {"ID_SERIAL_SHORT", "serial"},
                                                            {"ID_VENDOR_ID", "idVendor"},
                                                            {"ID_MODEL_ID", "idProduct"}};
  for (const auto& [key, attribute] : attributes)
    r.properties[key] = Value(u.udev_device_get_sysattr_value(usb, attribute));
  return r;
}

}  // namespace

UdevSerialDevices::UdevSerialDevices(std::string byIdDir) : byIdDir_(std::move(byIdDir)) {}

UdevSerialDevices::~UdevSerialDevices() {
  // A context exists only if the table was loaded, so LoadUdev returns it again here. Without a
  // context there is no monitor either, and the library is not loaded just to clean up.
  const Udev* u = udev_ != nullptr ? LoadUdev() : nullptr;
  if (u == nullptr) return;
  if (monitor_ != nullptr) u->udev_monitor_unref(monitor_);
  u->udev_unref(udev_);
}

// The context is made at the first listing or watch, so that a start loads no libudev.
udev* UdevSerialDevices::Context() {
  if (udev_ == nullptr && !contextTried_) {
    // Set before the attempt, so that a failure is remembered and not tried again at each listing.
    contextTried_ = true;
    if (const Udev* u = LoadUdev()) udev_ = u->udev_new();
  }
  return udev_;
}

std::vector<SerialDevice> UdevSerialDevices::List() {
  std::vector<SerialDevice> devices;
  udev* context = Context();
  if (context == nullptr) return devices;
  // A context that is not null proves that the table loaded, so the pointer can be dereferenced.
  const Udev& u = *LoadUdev();
  udev_enumerate* list = u.udev_enumerate_new(context);
  if (list == nullptr) return devices;
  if (u.udev_enumerate_add_match_subsystem(list, "tty") >= 0 &&
      u.udev_enumerate_scan_devices(list) >= 0) {
    for (udev_list_entry* e = u.udev_enumerate_get_list_entry(list); e != nullptr;
         e = u.udev_list_entry_get_next(e)) {
      udev_device* device = u.udev_device_new_from_syspath(context, u.udev_list_entry_get_name(e));
      // A device can vanish between the scan and this call; it is skipped and the rest are still
      // listed.
      if (device == nullptr) continue;
      std::optional<SerialDevice> d = DescribeTty(Record(u, device));
      // Released before the tests below, so that the continue leaks nothing; the record holds its
      // own copies of the strings.
      u.udev_device_unref(device);
      if (!d) continue;
      // Without a link in DEVLINKS the by-id folder is searched for one that fits the node.
      if (d->stableName.empty()) d->stableName = StableName(d->node, byIdDir_);
      devices.push_back(std::move(*d));
    }
  }
  u.udev_enumerate_unref(list);
  SortDevices(devices);
  return devices;
}

int UdevSerialDevices::ChangeDescriptor() {
  // Heard from only while someone listens: a start that never opens the chooser makes none.
  if (monitor_ == nullptr && !monitorTried_ && Context() != nullptr) {
    monitorTried_ = true;
    const Udev& u = *LoadUdev();
    // "udev" selects the events sent after the rules ran, in contrast to the kernel's raw ones.
    monitor_ = u.udev_monitor_new_from_netlink(udev_, "udev");
    if (monitor_ != nullptr &&
        (u.udev_monitor_filter_add_match_subsystem_devtype(monitor_, "tty", nullptr) < 0 ||
         u.udev_monitor_enable_receiving(monitor_) < 0)) {
      // A monitor that is only half set up is dropped, so that monitor_ is either null or
      // receiving. monitorTried_ stays set, and later calls return -1 without another attempt.
      u.udev_monitor_unref(monitor_);
      monitor_ = nullptr;
    }
  }
  return monitor_ != nullptr ? LoadUdev()->udev_monitor_get_fd(monitor_) : -1;
}

void UdevSerialDevices::TakeChanges() {
  if (monitor_ == nullptr) return;
  // The devices themselves are thrown away: the events only say that something changed, and List
  // gives the new state. Reading until null empties the queue, else the descriptor would stay
  // readable.
  const Udev& u = *LoadUdev();
  while (udev_device* device = u.udev_monitor_receive_device(monitor_)) u.udev_device_unref(device);
}

}  // namespace zv
