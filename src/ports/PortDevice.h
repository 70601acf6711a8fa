#pragma once
// The device behind a port number, found one way for everyone who needs it: the serial
// driver that opens it, the messages that name it, and whatever binds a port to a device.
// Paths are bytes of any length, never cut.
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "ports/PortAddress.h"

namespace zv {

struct PortDevice {
  // What is opened: <program folder>/COMn when that exists, as a link (a dangling one
  // too) or a file of its own, else /dev/ttyS<n-1>.
  std::string path;
  bool ownEntry = false;  // path is the program folder's COMn
  std::string target;     // where COMn points, as written; empty when it is no link
  bool dangling = false;  // COMn is a link that leads nowhere
  std::string resolved;   // the device the path finally reaches; empty when none
  // The network address the link's target names instead of a device; such a link is
  // a binding, never dangling.
  std::optional<PortAddress> address;
};

// The path with every link and "." or ".." resolved; empty when it leads nowhere.
std::string RealPath(const std::string& path);

// <program folder>/COMn, the folder given with or without its final "/".
std::string PortEntry(std::string_view programDir, int n);

// The device of port n (1 or more) for the program folder (with or without its final "/").
PortDevice FindPortDevice(std::string_view programDir, int n);
// While it lives, port n of programDir keeps the device or address it reaches now: a
// FindPortDevice of that port that finds it bound elsewhere (COMn written anew meanwhile)
// answers the kept device as its path, so that a run dials and hangs up on one device.
// A port that still reaches the kept one, or reached nothing when pinned, is answered as
// it is found. Pins nest; each is released in the reverse order of its making.
class PortPin {
 public:
  PortPin(std::string_view programDir, int n);
  ~PortPin();
  PortPin(const PortPin&) = delete;
  PortPin& operator=(const PortPin&) = delete;

  // What FindPortDevice answers for found, the port's device as it stands now.
  static PortDevice Kept(const std::string& entry, PortDevice found);

 private:
  PortPin* outer_;
  std::string entry_;  // PortEntry of the port
  PortDevice device_;  // as found when pinned
};

// What a device path is: where it leads when it is a link, and the device it reaches.
// ownEntry stays false.
PortDevice DescribeDevice(std::string path);

// Whether the character device numbered device is a system console: /dev/console,
// /dev/tty0, or one that consolesFile lists. The modem line never opens one.
bool IsSystemConsole(dev_t device, const std::string& consolesFile = "/proc/consoles");

// A process that holds a lock on a file.
struct LockHolder {
  pid_t pid = 0;
  std::string name;  // its command name, empty when it cannot be read
};

// Who holds a lock (flock or a record lock) on the file, as the kernel lists it in
// locksFile; nothing when no one does or it cannot be learned.
std::optional<LockHolder> FindLockHolder(const std::string& path,
                                         const std::string& locksFile = "/proc/locks");
// A process other than except that has the device open (a port taken with TIOCEXCL has
// no lock), among those whose descriptors this process may see under procDir; nothing
// when none is seen.
std::optional<LockHolder> FindOpenHolder(const std::string& path,
                                         const std::string& procDir = "/proc", pid_t except = 0);

// Whether path reaches the slave side of a pseudo-terminal, which keeps its exclusive
// flag (TIOCEXCL) while its master is open, also after the process that set it ended.
bool IsPseudoTerminal(const std::string& path);

}  // namespace zv
