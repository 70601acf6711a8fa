/*
 * Turns what FindPortDevice answers for a port into a state to show and into a mark to compare.
 * LookAtPort sorts the port into one Reach and asks UsbDeviceName for a name only once the node is
 * known to be a character device and no system console; PortAtRestText then words that result
 * without looking at the system again. MarkPort takes its own look at the port and records the
 * node's identity, so that two marks taken at different times can be compared field by field. Both
 * go through FindPortDevice, so a living PortPin also decides what they see.
 */
#include "ports/PortAtRest.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <iterator>

#include "text/ByteEscape.h"
#include "text/Messages.h"

namespace zv {
namespace {

// A short attribute file of sysfs, its final line end and blanks taken off.
std::string Attribute(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text;
  // With NUL as the delimiter the read runs over line ends up to the end of the file, so the
  // trimming below sees the whole text.
  std::getline(in, text, '\0');
  const std::size_t end = text.find_last_not_of(" \t\r\n");
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  // A text of blanks alone has no last character to keep and gives an empty string. For "56K \n"
  // start is 0 and end is 2, so three characters stay.
  return end == std::string::npos ? std::string() : text.substr(start, end - start + 1);
}

bool IsFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string UsbDeviceName(const std::string& node, const std::string& sysDir) {
  struct stat st {};
  if (::stat(node.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return {};
  const std::string root = RealPath(sysDir);
  if (root.empty()) return {};
  // The tty's own folder, then its parents up to the USB device, which has the
  // idVendor of its descriptor and the names it gives.
  std::string folder = RealPath(sysDir + "/dev/char/" + std::to_string(major(st.st_rdev)) + ':' +
                                std::to_string(minor(st.st_rdev)));
  // The slash after root keeps a sibling such as "/sys2" from passing for a folder below "/sys".
  // An empty folder, from a device number that sysfs doesn't list, fails the size test at once.
  while (folder.size() > root.size() && folder.compare(0, root.size() + 1, root + "/") == 0) {
    // The nearest folder with an idVendor must win: the hubs further up are USB devices with an
    // idVendor too.
    if (IsFile(folder + "/idVendor")) {
      const std::string maker = Attribute(folder + "/manufacturer");
      const std::string product = Attribute(folder + "/product");
      return maker + (maker.empty() || product.empty() ? "" : " ") + product;
    }
    // Cuts the last path component, "/sys/a/b" to "/sys/a"; the string shrinks each time, so the
    // loop ends at root at the latest.
    folder.erase(folder.find_last_of('/'));
  }
  return {};
}

std::string LineSettingsText(std::uint32_t bitsPerSecond, int dataBits, char parity,
                             std::string_view stopBits) {
  return std::to_string(bitsPerSecond) + ' ' + std::to_string(dataBits) + parity +
         std::string(stopBits);
}

PortAtRest LookAtPort(std::string_view programDir, std::uint8_t n, const std::string& sysDir,
                      const std::string& consolesFile) {
  PortAtRest r;
  r.port = n;
  if (n == 0) {
    r.reach = PortAtRest::Reach::NoPort;
    return r;
  }
  const PortDevice d = FindPortDevice(programDir, n);
  if (d.address) {
    r.reach = PortAtRest::Reach::Address;
    r.device = d.address->Text();
    r.rawTcp = d.address->kind == PortAddress::Kind::Tcp;
    return r;
  }
  // The reach stays at its default, Missing, and the text names the link's target, since no device
  // is reached.
  if (d.dangling) {
    r.device = d.target;
    return r;
  }
  // A path that resolves to nothing is kept for the message; the stat below then fails and leaves
  // Missing.
  r.device = d.resolved.empty() ? d.path : d.resolved;
  struct stat st {};
  if (::stat(r.device.c_str(), &st) != 0) return r;
  if (!S_ISCHR(st.st_mode)) {
    r.reach = PortAtRest::Reach::NoDevice;
    // Names the port's entry again instead of the file or folder it resolves to, because that
    // entry is what has to be changed.
    r.device = d.path;
  } else if (IsSystemConsole(st.st_rdev, consolesFile)) {
    r.reach = PortAtRest::Reach::Console;
  } else {
    r.reach = PortAtRest::Reach::Device;
    r.name = UsbDeviceName(r.device, sysDir);
  }
  return r;
}

std::string PortAtRestText(const PortAtRest& port, const std::string& lineSettings) {
  if (port.reach == PortAtRest::Reach::NoPort) return msg::rest::NoPort;
  std::string text =
      msg::Format(msg::rest::Bound, {std::to_string(port.port), EscapeName(port.device)});
  switch (port.reach) {
    case PortAtRest::Reach::Device:
      if (!port.name.empty()) text += msg::Format(msg::rest::Named, EscapeName(port.name));
      return text + msg::Format(msg::rest::Line, lineSettings);
    case PortAtRest::Reach::Address:
      return text + (port.rawTcp ? std::string(msg::rest::ServerLine)
                                 : msg::Format(msg::rest::Line, lineSettings));
    case PortAtRest::Reach::Missing:
      return text + msg::rest::Missing;
    case PortAtRest::Reach::NoDevice:
      return text + msg::rest::NoDevice;
    case PortAtRest::Reach::Console:
      return text + msg::rest::Console;
    case PortAtRest::Reach::NoPort:
      break;
  }
  return text;
}

PortMark MarkPort(std::string_view programDir, std::uint8_t n, const std::string& consolesFile) {
  const PortDevice d = FindPortDevice(programDir, n);
  PortMark m;
  if (d.address) {
    m.reached = d.address->Text();
    return m;
  }
  struct stat st {};
  // The mark stays at its defaults, so two looks at a port that reaches nothing compare equal.
  if (d.resolved.empty() || ::stat(d.resolved.c_str(), &st) != 0) return m;
  // An initialisation there would only be refused again before the dial's own refusal.
  if (S_ISCHR(st.st_mode) && IsSystemConsole(st.st_rdev, consolesFile)) return m;
  m.reached = d.resolved;
  m.rdev = st.st_rdev;
  m.dev = st.st_dev;
  m.ino = st.st_ino;
  m.changedSec = st.st_ctim.tv_sec;
  m.changedNsec = st.st_ctim.tv_nsec;
  return m;
}

}  // namespace zv
