#pragma once
// Binds a port to a device: <program folder>/COMn becomes a symbolic link to it. One
// routine for the device chooser and for the launcher's --anschluss, so that both write
// the same link in the same way. Paths are bytes of any length, never cut.
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "ports/ComPort.h"

namespace zv {

// Where udev keeps one name per serial device that stays the same across re-plugging.
inline constexpr const char* kSerialById = "/dev/serial/by-id";

// The name under byIdDir that reaches the same device as device: device itself when it
// is one of them, else the first such link in name order; empty when there is none.
std::string StableName(const std::string& device, const std::string& byIdDir);

// What a temporary link's name adds to the link's, before the writing process's id.
inline constexpr std::string_view kTemporaryLinkMark = ".neu-";

// Makes link a symbolic link to target: a new link under a temporary name in the same
// folder ("COM1.neu-PID"), renamed over whatever link is there, so that there is never a moment
// without one. 0, or the system's error number; a failure leaves no temporary name behind.
int WriteLink(const std::string& link, const std::string& target);

enum class BindStatus {
  Ready,          // every check passed: WriteBinding may write it
  Written,        // the link now points at target
  BadPort,        // the number is outside FirstPort..LastPort (ComPort.h)
  NoDevice,       // the device does not exist (error: stat's)
  NotCharDevice,  // it exists but is no character device
  InTheWay,       // COMn is a file or a folder of its own, which is never replaced
  InUse,          // a process holds the device COMn leads to now (holder), such as a run
                  // whose hang-up would otherwise go to the new device
  HeldHere,       // this process holds the port open (PortHold), its device or address
  Failed,         // the link could not be written (error)
};

struct PortBinding {
  BindStatus status = BindStatus::Failed;
  int port = 0;
  std::string link;     // <program folder>/COMn
  std::string device;   // the device as asked for, made absolute
  std::string target;   // what the link points at: the stable name where there is one
  std::string reached;  // the device file that the target reaches
  bool folder = false;  // InTheWay: a folder stands at link
  int error = 0;        // NoDevice, Failed: the system's error number
  pid_t holder = 0;     // InUse: the process that holds the lock of the device
  dev_t number = 0;     // the character device's number, once it is known to be one
};

// While it lives this process holds the port open outside a run (the modem terminal):
// the port is not bound anew meanwhile, to another device nor to another address, since
// what is sent would still go to the old one. Whoever holds it outside this process is
// seen by its lock instead (InUse).
class PortHold {
 public:
  explicit PortHold(int port);
  ~PortHold();
  PortHold(const PortHold&) = delete;
  PortHold& operator=(const PortHold&) = delete;
  static bool Held(int port);

 private:
  int port_;
};

// Checks a binding of port to device (relative to the working folder unless absolute):
// the number, the device, what stands at COMn, whether this process holds the port
// (PortHold) and whether a process holds the lock of the device COMn leads to now (a
// binding to that same device or address is no change and passes either);
// when all pass it is Ready, with the
// target: the device's stable name under byIdDir, or the device file itself without one.
// A network address (core/PortAddress.h) is its own target and reaches itself.
PortBinding PlanBinding(std::string_view programDir, int port, const std::string& device,
                        const std::string& byIdDir = kSerialById);

// Writes a Ready binding's link: Written, or Failed with the error.
void WriteBinding(PortBinding& binding);

// PlanBinding, then WriteBinding when it is Ready.
PortBinding BindPort(std::string_view programDir, int port, const std::string& device,
                     const std::string& byIdDir = kSerialById);

// What a binding did or why not, in Windows-1252 (paths turned from UTF-8), the system's
// reason in parentheses at the end; empty for Ready.
std::string BindingText(const PortBinding& binding);

// "N=DEVICE" of the launcher's --anschluss.
struct BindRequest {
  std::string number;  // as written; PortNumber reads it
  std::string device;
};
std::optional<BindRequest> ReadBindRequest(std::string_view text);

// The port number written as decimal digits alone; nothing otherwise. Range: BindPort.
std::optional<int> PortNumber(std::string_view text);

}  // namespace zv
