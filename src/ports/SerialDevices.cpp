/*
 * Turns records of tty devices into entries for the chooser, orders them, and works out why a port
 * has no device to open. DescribeTty picks the names and drops what is no serial port; SortDevices
 * then orders the entries by kind and node. Both forms of FindDeviceLack go through Lack, which
 * takes the listing as a callable, so that it is asked for only when the answer depends on it. No
 * state is kept between calls.
 */
#include "ports/SerialDevices.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string_view>

#include "text/Cp1252.h"
#include "text/Messages.h"

namespace zv {
namespace {

std::string Property(const TtyRecord& r, const std::string& name) {
  const auto it = r.properties.find(name);
  return it == r.properties.end() ? std::string() : it->second;
}

// -1 marks a character that is no hex digit; DecodeUdev tests for it before it computes with the
// value.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// udev's _ENC values write unsafe bytes as \xNN (blanks among them).
std::string DecodeUdev(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The bound keeps the three reads ahead inside the text and still accepts an escape that ends
    // it. \x20 gives 2 * 16 + 0 = 32, a blank; an incomplete escape is copied as it stands.
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
        HexDigit(text[i + 2]) >= 0 && HexDigit(text[i + 3]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3]));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string Trimmed(std::string text) {
  // Only blanks count, not tabs. For "  ab " first is 2 and the last kept position is 3, so 3 - 2
  // + 1 = 2 characters stay.
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The name as the device gives it, else udev's cleaned-up one (blanks made "_"), else the
// name from the USB database.
std::string DeviceName(const TtyRecord& r, const std::string& key) {
  // Trimmed before the test, so that a name of nothing but blanks falls through to the next
  // source.
  if (std::string s = Trimmed(DecodeUdev(Property(r, key + "_ENC"))); !s.empty()) return s;
  std::string s = Property(r, key);
  std::replace(s.begin(), s.end(), '_', ' ');
  if (s = Trimmed(s); !s.empty()) return s;
  return Trimmed(Property(r, key + "_FROM_DATABASE"));
}

// DEVLINKS holds several paths separated by blanks; the first one under the by-id folder wins.
std::string StableLink(const std::string& devlinks) {
  constexpr std::string_view byId = "/dev/serial/by-id/";
  std::size_t start = 0;
  while (start < devlinks.size()) {
    std::size_t end = devlinks.find(' ', start);
    if (end == std::string::npos) end = devlinks.size();
    const std::string_view link(devlinks.data() + start, end - start);
    // substr stops at the end of the link, so a link shorter than the prefix merely compares
    // unequal.
    if (link.substr(0, byId.size()) == byId) return std::string(link);
    start = end + 1;
  }
  return {};
}

// a before b, with runs of digits compared by their value.
bool NaturalLess(const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const bool da = a[i] >= '0' && a[i] <= '9';
    const bool db = b[j] >= '0' && b[j] <= '9';
    if (da && db) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && a[ei] >= '0' && a[ei] <= '9') ++ei;
      while (ej < b.size() && b[ej] >= '0' && b[ej] <= '9') ++ej;
      const std::string_view na = std::string_view(a).substr(i, ei - i);
      const std::string_view nb = std::string_view(b).substr(j, ej - j);
      // Leading zeros do not count. A run of zeros alone finds no other digit, and min turns npos
      // into the run's length, which leaves an empty value, less than any other.
      const std::size_t za = std::min(na.find_first_not_of('0'), na.size());
      const std::size_t zb = std::min(nb.find_first_not_of('0'), nb.size());
      const std::string_view va = na.substr(za), vb = nb.substr(zb);
      // Without leading zeros the longer run is the larger number: ttyS2 comes before ttyS10
      // because 1 < 2 digits. Nothing is converted, so a long run cannot overflow.
      if (va.size() != vb.size()) return va.size() < vb.size();
      if (va != vb) return va < vb;
      i = ei;
      j = ej;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  // One name has run out: the one with less left comes first. ttyS1 and ttyS01 both have nothing
  // left, so neither is less and the stable sort keeps their order.
  return a.size() - i < b.size() - j;
}

}  // namespace

std::optional<SerialDevice> DescribeTty(const TtyRecord& r) {
  if (r.node.empty()) return std::nullopt;
  SerialDevice d;
  d.node = r.node;
  d.stableName = StableLink(Property(r, "DEVLINKS"));
  d.modemManagerIgnores = Property(r, "ID_MM_DEVICE_IGNORE") == "1";
  // Decided before the UART test below, which therefore never drops a USB device.
  if (Property(r, "ID_BUS") == "usb") {
    d.kind = SerialDevice::Kind::Usb;
    d.vendor = DeviceName(r, "ID_VENDOR");
    d.model = DeviceName(r, "ID_MODEL");
    d.serial = Property(r, "ID_SERIAL_SHORT");
    d.vendorId = Property(r, "ID_VENDOR_ID");
    d.productId = Property(r, "ID_MODEL_ID");
    return d;
  }
  // Only "0" rules a port out; an empty type, as when the attribute cannot be read, lets it
  // through.
  if (r.isVirtual || r.uartType == "0") return std::nullopt;
  d.kind = SerialDevice::Kind::BuiltIn;
  return d;
}

void SortDevices(std::vector<SerialDevice>& devices) {
  std::stable_sort(devices.begin(), devices.end(),
                   [](const SerialDevice& a, const SerialDevice& b) {
                     if (a.kind != b.kind) return a.kind == SerialDevice::Kind::Usb;
                     return NaturalLess(a.node, b.node);
                   });
}

namespace {

// present() is called only for a built-in port that exists.
template <class List>
DeviceLack Lack(const PortDevice& port, const List& present) {
  if (port.ownEntry) return port.dangling ? DeviceLack::DanglingLink : DeviceLack::None;
  struct stat st {};
  if (::stat(port.path.c_str(), &st) != 0) return DeviceLack::NoBuiltInPort;
  // The port may be reached through a link, so both sides are compared by their resolved paths as
  // well as by name.
  const std::string reached = port.resolved.empty() ? port.path : port.resolved;
  for (const SerialDevice& d : present()) {
    if (d.node == port.path || RealPath(d.node) == reached) return DeviceLack::None;
  }
  return DeviceLack::NoUart;
}

}  // namespace

DeviceLack FindDeviceLack(const PortDevice& port, const std::vector<SerialDevice>& present) {
  return Lack(port, [&]() -> const std::vector<SerialDevice>& { return present; });
}

DeviceLack FindDeviceLack(const PortDevice& port, SerialDeviceSource* source) {
  // The lambda returns a vector by value; the loop in Lack keeps that temporary alive until it
  // ends. A null source gives an empty list, so a built-in port that exists then counts as NoUart.
  return Lack(
      port, [source] { return source != nullptr ? source->List() : std::vector<SerialDevice>{}; });
}

std::string DeviceLackText(const PortDevice& port, DeviceLack lack) {
  switch (lack) {
    case DeviceLack::None:
      return {};
    case DeviceLack::DanglingLink:
      return msg::Format(msg::LackDanglingLink, Utf8ToCp1252(port.path));
    case DeviceLack::NoBuiltInPort:
      return msg::Format(msg::LackNoBuiltInPort, Utf8ToCp1252(port.path));
    case DeviceLack::NoUart:
      return msg::Format(msg::LackNoUart, Utf8ToCp1252(port.path));
  }
  return {};
}

}  // namespace zv
