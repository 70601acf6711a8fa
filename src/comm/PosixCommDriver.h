#pragma once
// The communications driver over termios. "COMn:" is <program directory>/COMn when that
// exists (a link to a serial device or a pseudo-terminal), else /dev/ttyS<n-1>
// (core/PortDevice.h).
// Notifications are posted from the Qt event loop of the thread that opened the port.
//
// Principles of operation
// - Open: the system console is refused; flock and TIOCEXCL make the port ours; raw mode
//   with CLOCAL; only the input side is flushed (output the last open wrote may still be
//   on its way to the peer); the line settings found are kept for the close.
// - Notifiers: a QSocketNotifier for reading is armed while the hold (below) has room.
//   Each wake takes every byte the device has into the hold, in one place, so a new byte
//   always wakes the loop and an unread one never does. A notifier for writing is armed
//   only while written bytes wait for the device to take them.
// - Receive delay: new bytes are reported at once; bytes arriving within a millisecond of
//   the last report are gathered into the next, so that a flood costs a report a
//   millisecond, not one per read. RxFullCount reports at once in any case.
// - The watch: nothing wakes periodically while the line is quiet. Line errors
//   (TIOCGICOUNT, where the device has it) are looked at with received bytes and when the
//   event word is read; the transmit queue right after a write and then when it should
//   have drained at the line's speed, less often while it does not; modem lines
//   (TIOCMGET) every 40 ms only while their events are asked for, as no descriptor wakes
//   for them.
// - Lost state: end of file, EIO or a hang-up switches the notifiers off and records
//   EV_ERR and keeps the reason (LossReason), which ends a wait at once; from then on
//   every call fails with CE_IOE until the port is closed.
// - Drain on close: what was written goes out (short writes, EAGAIN) and TIOCOUTQ is
//   waited on, all within 2 s, since the kernel's own drain may hold a close for 30 s;
//   never a flush of the output side. Then TIOCNXCL, the settings found at open, close.
#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "comm/CommDriver.h"

namespace zv {

class PosixCommDriver : public CommDriver {
 public:
  static constexpr const char* kConsolesFile = "/proc/consoles";

  // A device listed in the consoles file (by name under /dev or by device number), and
  // /dev/console and /dev/tty0, is the system console and never opened. The ids given out
  // are below ids; an open when all are taken fails with IE_MEMORY.
  explicit PosixCommDriver(std::string programDir, std::string consolesFile = kConsolesFile,
                           std::size_t ids = kDeviceIds);
  ~PosixCommDriver() override;
  PosixCommDriver(const PosixCommDriver&) = delete;
  PosixCommDriver& operator=(const PosixCommDriver&) = delete;

  // The n of a name "COMn:", 0 when the name is none of that form.
  static int PortNumber(std::string_view name);
  // The device file for a name "COMn:", empty when the name is none of that form.
  std::string DevicePath(std::string_view name) const;
  // The open failure code for an errno of open(), flock() and the like.
  static std::int16_t OpenFailureCode(int error);

  std::int16_t OpenComm(std::string_view name, std::uint16_t inQueue,
                        std::uint16_t outQueue) override;
  int CloseComm(std::int16_t id) override;
  int GetCommState(std::int16_t id, DCB& dcb) override;
  int SetCommState(const DCB& dcb) override;
  std::uint16_t GetCommError(std::int16_t id, COMSTAT& stat) override;
  int ReadComm(std::int16_t id, void* buffer, std::uint16_t count) override;
  int WriteComm(std::int16_t id, const void* buffer, std::uint16_t count) override;
  int SetCommEventMask(std::int16_t id, std::uint16_t mask) override;
  std::uint16_t GetCommEventMask(std::int16_t id, std::uint16_t clear) override;
  int EnableCommNotification(std::int16_t id, NotifyWindow* window, std::uint16_t rxFullCount,
                             std::uint16_t txLowCount) override;
  std::string OpenRefusal() const override { return openRefusal_; }
  OpenAttempt LastOpen() const override { return lastOpen_; }
  std::string LossReason(std::int16_t id) const override;

 private:
  struct Port;
  Port* Find(std::int16_t id) const;
  bool IsConsole(dev_t device) const;

  std::string programDir_;
  std::string consolesFile_;
  std::size_t ids_;
  std::string openRefusal_;
  OpenAttempt lastOpen_;
  std::vector<std::unique_ptr<Port>> ports_;  // indexed by device id; null when free
};

}  // namespace zv
