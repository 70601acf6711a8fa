#pragma once
// The serial devices present, as the device chooser offers them, and the seam it gets
// them through: udev's listing in the program (devices/UdevDevices.h), a given list in
// tests. Nothing here opens a device: opening a built-in port to look for a UART resets
// the line of a program that uses it.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ports/PortDevice.h"

namespace zv {

struct SerialDevice {
  enum class Kind { Usb, BuiltIn };
  Kind kind = Kind::BuiltIn;
  std::string node;        // the device file: /dev/ttyUSB0
  std::string stableName;  // its name under /dev/serial/by-id/, empty when it has none
  std::string vendor;      // USB: the maker, the model and the serial number as the
  std::string model;       // device gives them
  std::string serial;
  std::string vendorId;              // USB: the vendor's and the product's number, four hex digits,
  std::string productId;             // as a udev rule matches them
  bool modemManagerIgnores = false;  // udev tells ModemManager to leave it alone
};

// What udev tells of one device of the subsystem tty.
struct TtyRecord {
  std::string node;                               // empty when it has no device file
  std::map<std::string, std::string> properties;  // ID_BUS, ID_VENDOR_ENC, DEVLINKS, ...
  bool isVirtual = false;  // no hardware behind it (consoles, pseudo-terminals)
  std::string uartType;    // a built-in port's UART type; "0" when none answers there
};

// The record as the chooser lists it; nothing for what is no serial port: a virtual
// terminal, or a built-in port without a UART.
std::optional<SerialDevice> DescribeTty(const TtyRecord& record);

// The devices in the order the chooser shows them: USB first, then the built-in ports,
// each by its device file's name, numbers in it compared as numbers (ttyS2 before ttyS10).
void SortDevices(std::vector<SerialDevice>& devices);

// Where the serial devices come from.
class SerialDeviceSource {
 public:
  virtual ~SerialDeviceSource() = default;
  // The devices present now, sorted.
  virtual std::vector<SerialDevice> List() = 0;
  // A descriptor that turns readable when a device comes or goes, -1 when that cannot be
  // watched; TakeChanges reads what is waiting there.
  virtual int ChangeDescriptor() = 0;
  virtual void TakeChanges() = 0;
};

// Why a port has no device to open, so that the chooser is offered for it.
enum class DeviceLack {
  None,           // COMn reaches something, or /dev/ttyS<n-1> has a UART
  DanglingLink,   // COMn is a link that leads nowhere
  NoBuiltInPort,  // no COMn, and /dev/ttyS<n-1> does not exist
  NoUart,         // no COMn, and no UART answers behind /dev/ttyS<n-1>
};
DeviceLack FindDeviceLack(const PortDevice& port, const std::vector<SerialDevice>& present);
// The same with the devices listed only where the answer depends on them: a port with
// a COMn of its own, or without its built-in device, is told without a listing (none
// at all without a source).
DeviceLack FindDeviceLack(const PortDevice& port, SerialDeviceSource* source);

// Why, in Windows-1252: the dangling link with its path, or the built-in port's device;
// empty for None.
std::string DeviceLackText(const PortDevice& port, DeviceLack lack);

}  // namespace zv
