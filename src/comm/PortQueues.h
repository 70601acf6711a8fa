#pragma once
// What a driver keeps for one open port between its device and the component: the bytes
// taken from the device and not yet read, the bytes written and not yet taken by it, the
// watches on the transmit queue, the event word, and the notifications they raise. A
// driver's port derives from it, reads and writes its own kind of device once at a time
// and says how many bytes its device itself still holds.
#include <sys/types.h>

#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "comm/CommDriver.h"

namespace zv {

class PortQueues {
 public:
  // Bytes that arrive within this time of the last receive notification are gathered into
  // the next one, so that a flood costs one notification a millisecond, not one a read.
  static constexpr std::chrono::milliseconds kReceiveGather{1};
  // Bytes taken from the device ahead of ReadComm; when that many wait unread, the device
  // keeps the rest and the descriptor is not watched until a read makes room.
  static constexpr std::size_t kReceiveHold = 16384;
  // Bytes read from the device in one turn of the event loop at the most, whether they are
  // kept or not (Telnet's commands are not): however much arrives, waits, cancels and
  // signals get their turns.
  static constexpr std::size_t kReadPerTurn = 16384;
  // Longest pause between two looks at a transmit queue that does not drain.
  static constexpr std::chrono::milliseconds kTransmitLookMost{1000};

  PortQueues();
  virtual ~PortQueues() = default;
  PortQueues(const PortQueues&) = delete;
  PortQueues& operator=(const PortQueues&) = delete;

  std::size_t Held() const { return received.size() - receivedAt; }
  // Bytes waiting to be read, the device's own included.
  virtual int InQueue() { return static_cast<int>(Held()); }
  // Bytes written and not yet gone out, the device's own queue included.
  virtual int OutQueue() = 0;

  void Post(std::uint16_t code);
  void Record(std::uint16_t events);
  // Watched while there is room for more, so that bytes nobody reads do not wake the loop
  // again and again.
  void Rearm();
  // Whether more may be taken from the device: while the hold has room, by default.
  virtual bool Room() const { return Held() < kReceiveHold; }
  void ReportReceived();
  // New bytes are reported at once, unless a report went out less than a moment ago:
  // then they join the next one, which comes when that moment is over or at the threshold.
  void Arrived();
  // ReadComm: up to count of the bytes held, taking more from the device when too few.
  int Read(void* buffer, std::uint16_t count);
  // The one place where bytes come from the device: as many as it has, while there is
  // room, and at most kReadPerTurn.
  void Take();
  // Hands the device what it takes of the bytes written; the rest waits for the
  // descriptor to become writable.
  void FlushUnsent();
  // After a write: its running low and empty are to be told.
  void WatchTransmit();
  // Transmit low and empty are told as soon as they are seen. No descriptor wakes us when
  // the device's queue drains, so the next look is when it should have drained, and later
  // and later while it does not.
  void LookAtTransmitQueue();
  // A driver's EnableCommNotification on the port open under an id (null where none is):
  // notifications go to the window from then on, 0; -1 without a port.
  static int Enable(PortQueues* port, NotifyWindow* to, std::uint16_t rxFull, std::uint16_t txLow);
  // The event word, with the bits given cleared.
  std::uint16_t TakeEvents(std::uint16_t clear);

  std::int16_t id = -1;
  bool lost = false;   // the device went away: every call fails from now on
  std::string unsent;  // written bytes the device has not taken yet

  NotifyWindow* window = nullptr;
  std::uint16_t rxFullCount = 0;
  std::uint16_t txLowCount = 0;

  std::string received;  // bytes taken from the device, not yet read, from receivedAt on
  std::size_t receivedAt = 0;
  std::chrono::steady_clock::time_point lastReport{};
  bool txWatch = false;  // a write is waiting to be reported as having run low
  bool txEmptyWatch = false;
  std::chrono::milliseconds transmitPause{1};  // until the next look, growing

  std::uint16_t mask = 0;
  std::uint16_t eventWord = 0;

  std::unique_ptr<QSocketNotifier> readable;
  std::unique_ptr<QSocketNotifier> writable;
  QTimer receiveGather;
  QTimer transmitLook;

 protected:
  // One read or write of the device: the bytes moved (> 0), 0 at the end of a read's
  // device, or -1 with errno set.
  virtual ssize_t ReadDevice(char* buffer, std::size_t room) = 0;
  virtual ssize_t WriteDevice(std::string_view bytes) = 0;
  // The device went away: at its end (error 0) or by that error.
  virtual void Gone(int error) = 0;
  // Keeps the bytes as read for ReadComm: all of them, but for what a protocol takes out
  // as its own.
  virtual void Keep(std::string_view bytes) { received.append(bytes); }
  // Once a take is over, with whether it held more: then their arrival is told.
  virtual void Taken(bool more) {
    if (more) Arrived();
  }
  // How long the device's own queue of that many bytes takes to go out at the least.
  virtual std::chrono::milliseconds DrainTime(int /*out*/) { return {}; }
};

}  // namespace zv
