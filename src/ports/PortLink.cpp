/*
 * Checks and writes the symbolic link that binds a port to a device or a network address, and
 * words the outcome. A PortBinding carries the state through: PlanBinding fills it and stops at
 * the first check that fails, WriteBinding acts only on a Ready one, and BindingText reads the
 * status together with the fields that this status has set. PortHold counts the uses of a port
 * within this process in a shared table, which PlanBinding consults before it looks for locks.
 */
#include "ports/PortLink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "ports/PortAddress.h"
#include "ports/PortDevice.h"
#include "text/Cp1252.h"
#include "text/IntParse.h"
#include "text/Messages.h"

namespace zv {
namespace {

// "COM1" gives ".", "/COM1" gives "/", and "/dev/ttyS0" gives "/dev".
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Absolute(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  // Normalised as text only, with links left unresolved, so a name in the by-id folder can still
  // be recognised by StableName. If the working folder can't be learned the path stays as given.
  return error ? path : absolute.lexically_normal().string();
}

// A lone "/" is kept, as taking it off would leave an empty path.
std::string WithoutFinalSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Who holds the lock of the device that the port leads to now, when a binding to reached
// would change it: a run of the program holds it while a line is on its way, and its
// hang-up would go to the new device.
std::optional<LockHolder> HolderOfPresentDevice(std::string_view programDir, int port,
                                                const std::string& reached) {
  const PortDevice present = FindPortDevice(programDir, port);
  // No device means no lock to look for, and binding to the device already reached changes nothing
  // for its holder.
  if (present.address || present.resolved.empty() || present.resolved == reached) return {};
  return FindLockHolder(present.resolved);
}

// Whether the port leads to reached now: a device, or a network address as written.
bool LeadsTo(std::string_view programDir, int port, const std::string& reached) {
  const PortDevice present = FindPortDevice(programDir, port);
  return (present.address ? present.address->Text() : present.resolved) == reached;
}

// How many holds each port has.
int holds[LastPort + 1] = {};

}  // namespace

PortHold::PortHold(int port) : port_(port) {
  // The test keeps the index inside the table; a port outside the range is simply not counted. The
  // destructor repeats the same test so that counts rise and fall in pairs, and nested holds of
  // one port stay held until the last one ends.
  if (port_ >= FirstPort && port_ <= LastPort) ++holds[port_];
}

PortHold::~PortHold() {
  if (port_ >= FirstPort && port_ <= LastPort) --holds[port_];
}

bool PortHold::Held(int port) {
  return port >= FirstPort && port <= LastPort && holds[port] > 0;
}

std::string StableName(const std::string& device, const std::string& byIdDir) {
  const std::string reached = RealPath(device);
  if (reached.empty()) return {};
  const std::string folder = WithoutFinalSlashes(byIdDir);
  // Compares the folder as text, before any link is followed: a by-id name the user chose is kept,
  // even when another name there reaches the same device.
  if (FolderOf(device) == folder) return device;
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error))
    names.push_back(it->path().filename().string());
  // A directory is listed in no fixed order; sorting makes the choice the same each time when
  // several names reach one device.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string candidate = folder + "/" + name;
    if (RealPath(candidate) == reached) return candidate;
  }
  return {};
}

int WriteLink(const std::string& link, const std::string& target) {
  // The launcher removes what a killed process left under such names.
  const std::string temporary = link + std::string(kTemporaryLinkMark) + std::to_string(getpid());
  // symlink fails on an existing name, and a leftover of an earlier process with the same id would
  // block this one. Failing because nothing is there is the usual case and is ignored.
  unlink(temporary.c_str());
  if (symlink(target.c_str(), temporary.c_str()) != 0) return errno;
  // rename replaces the link itself and not the file it points to, in one step, so a reader sees
  // either the old binding or the new one.
  if (rename(temporary.c_str(), link.c_str()) != 0) {
    // Saved first, because unlink may overwrite errno.
    const int error = errno;
    unlink(temporary.c_str());
    return error;
  }
  return 0;
}

// The order of checks decides which reason is given when several apply: number, device, what
// stands at COMn, this process's hold, then a lock. Fields filled before a failing check stay set,
// so the message can name the link or the device.
PortBinding PlanBinding(std::string_view programDir, int port, const std::string& device,
                        const std::string& byIdDir) {
  PortBinding b;
  b.port = port;
  // A network address is bound as it is written: there is no device here to look at.
  const std::optional<PortAddress> address = ParsePortAddress(device);
  b.device = address ? address->Text() : Absolute(device);
  if (port < FirstPort || port > LastPort) {
    b.status = BindStatus::BadPort;
    return b;
  }
  b.link = PortEntry(programDir, port);
  struct stat st {};
  if (!address && (b.device.empty() || ::stat(b.device.c_str(), &st) != 0)) {
    // stat is not called for an empty path, so errno would hold some older error; ENOENT stands in
    // for it.
    b.error = b.device.empty() ? ENOENT : errno;
    b.status = BindStatus::NoDevice;
    return b;
  }
  if (!address && !S_ISCHR(st.st_mode)) {
    b.status = BindStatus::NotCharDevice;
    return b;
  }
  // For an address st was never filled, so the number stays 0.
  b.number = st.st_rdev;
  struct stat own {};
  // Nothing there, or a link of any kind, may be written over, a dangling one too; lstat is needed
  // to tell a link from the file it leads to.
  if (lstat(b.link.c_str(), &own) == 0 && !S_ISLNK(own.st_mode)) {
    b.folder = S_ISDIR(own.st_mode);
    b.status = BindStatus::InTheWay;
    return b;
  }
  // Resolved before the link's present device is looked at: the path as given might lead
  // through the very link that is being replaced.
  b.reached = address ? b.device : RealPath(b.device);
  // Asked before the lock search, so that a port held by this process is reported as HeldHere and
  // not as in use by its own pid.
  if (PortHold::Held(port) && !LeadsTo(programDir, port, b.reached)) {
    b.status = BindStatus::HeldHere;
    return b;
  }
  if (const std::optional<LockHolder> holder = HolderOfPresentDevice(programDir, port, b.reached)) {
    b.holder = holder->pid;
    b.status = BindStatus::InUse;
    return b;
  }
  if (address) {
    b.target = b.device;
    b.status = BindStatus::Ready;
    return b;
  }
  b.target = StableName(b.device, byIdDir);
  // Without a stable name the device file itself, for the same reason.
  if (b.target.empty()) b.target = b.reached;
  b.status = BindStatus::Ready;
  return b;
}

void WriteBinding(PortBinding& b) {
  // Any other status passes through unchanged, so BindPort can call this without testing the plan,
  // and a binding already written isn't written twice.
  if (b.status != BindStatus::Ready) return;
  b.error = WriteLink(b.link, b.target);
  b.status = b.error == 0 ? BindStatus::Written : BindStatus::Failed;
}

PortBinding BindPort(std::string_view programDir, int port, const std::string& device,
                     const std::string& byIdDir) {
  PortBinding b = PlanBinding(programDir, port, device, byIdDir);
  WriteBinding(b);
  return b;
}

std::string BindingText(const PortBinding& b) {
  const std::string n = std::to_string(b.port);
  // Stays empty unless an error number was stored, so a message without a system error ends
  // without parentheses.
  const std::string reason = b.error != 0 ? " (" + SystemErrorText(b.error) + ")" : "";
  switch (b.status) {
    case BindStatus::Ready:
      return {};
    case BindStatus::Written:
      // Equal for an address, and for a device bound directly for want of a stable name; naming
      // both would say the same thing twice.
      if (b.reached == b.target) return msg::Format(msg::BindWritten, {n, Utf8ToCp1252(b.target)});
      return msg::Format(msg::BindWrittenReaching,
                         {n, Utf8ToCp1252(b.target), Utf8ToCp1252(b.reached)});
    case BindStatus::BadPort:
      return msg::Format(msg::BindBadPort,
                         {n, std::to_string(FirstPort), std::to_string(LastPort)});
    case BindStatus::NoDevice:
      return msg::Format(msg::BindNoDevice, Utf8ToCp1252(b.device)) + reason;
    case BindStatus::NotCharDevice:
      return msg::Format(msg::BindNotCharDevice, Utf8ToCp1252(b.device));
    case BindStatus::InTheWay:
      return msg::Format(b.folder ? msg::BindFolderInTheWay : msg::BindFileInTheWay,
                         {n, Utf8ToCp1252(b.link)});
    case BindStatus::InUse:
      return msg::Format(msg::BindInUse, {n, std::to_string(b.holder)});
    case BindStatus::HeldHere:
      return msg::Format(msg::BindHeldHere, n);
    case BindStatus::Failed:
      return msg::Format(msg::BindFailed, Utf8ToCp1252(b.link)) + reason;
  }
  return {};
}

std::optional<BindRequest> ReadBindRequest(std::string_view text) {
  const std::size_t equals = text.find('=');
  // Both sides must have at least one character: "=/dev/ttyS0" and "3=" are refused. The split is
  // at the first "=", so a device path may hold further ones.
  if (equals == std::string_view::npos || equals == 0 || equals + 1 == text.size())
    return std::nullopt;
  return BindRequest{std::string(text.substr(0, equals)), std::string(text.substr(equals + 1))};
}

// Tells only whether the text is a number; one outside the ports' range is returned too, and
// PlanBinding answers it with BadPort.
std::optional<int> PortNumber(std::string_view text) {
  const auto n = ReadDigits(text, 9);
  if (!n) return std::nullopt;
  return static_cast<int>(*n);
}

}  // namespace zv
