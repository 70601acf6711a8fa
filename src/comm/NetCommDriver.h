#pragma once
// The communications driver for a port on another machine, reached through a serial
// port server: "tcp://HOST:PORT" is a raw byte stream, "rfc2217://HOST:PORT" Telnet with
// the COM port option, over which the line settings go to the far side's device. The
// name given to OpenComm is the address itself.
//
// Principles of operation (those of CommDriver, over a socket)
// - Open: one connection per open, made within the connect budget (name lookup, connect
//   and, for rfc2217, the answers to the line settings), which a cancel that comes
//   meanwhile ends while cancels are allowed; the event loop runs while it waits, unless it
//   is not allowed (then the open polls its socket). rfc2217 sets 9600 bit/s, 8 data
//   bits, no parity, one stop bit and no flow control at every open and waits until the
//   far side has answered each. A far side that closes the connection right away with
//   words of a port in use (the server allows one connection at a time) is a port held by
//   another program, IE_OPEN; shortly after a close of our own it is asked again, since
//   the server may still be closing that connection. Every failure leaves its reason in
//   OpenRefusal.
// - Raw streams: the server says nothing when it takes a connection, so a tcp open
//   returns once connected and the connection is on probation for 200 ms: what arrives
//   is held back from the reader until bytes come that no refusal begins with (the
//   device's echo, a control character) or the time is over, and what is written is
//   kept. Words and a close meanwhile are the refusal: shortly after a close of our own
//   a new connection is made and the kept bytes go over it (the refused one passed
//   nothing to the device); otherwise the port is lost with the refusal as its reason,
//   and once it is closed RefusedAfterOpen gives the open's code, OpenRefusal its text.
//   A close on probation waits for the proof (the echo, at most the rest of the 200 ms),
//   since a server that has not opened its device yet drops the line with the
//   connection. A close without words is a connection lost.
// - Telnet: IAC is doubled in what is sent and taken out of what is received; BINARY is
//   asked for both ways, and while the far side refuses it a lone CR travels as CR NUL.
//   An option is answered when its state changes, a refusal once.
// - Notifiers: a QSocketNotifier for reading while the hold has room and few bytes wait
//   to be sent, one for writing while written bytes wait; one turn of the event loop
//   reads a bounded number of bytes, commands or data; receive reports as
//   PosixCommDriver gives them.
// - Lost state: end of stream, a reset, a failed send or a far side that takes none of
//   the bytes waiting for it for 2 s records EV_ERR and stays lost: every call fails with
//   CE_IOE until the port is closed.
// - Close: what was written goes out (over Telnet until the server has answered a request
//   sent behind it, and the device has been heard from since or a moment has passed),
//   then our side of the stream is shut and what the far side still sends is read until
//   it closes too, all within 2 s; a close with unread bytes would reset the connection
//   and could lose the last line.
#include <sys/socket.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "comm/CommDriver.h"

namespace zv {

struct PortAddress;

// How long an open may take: name lookup, connect and the answers to the line settings.
inline constexpr std::chrono::milliseconds kConnectBudget{5000};

class NetCommDriver final : public CommDriver {
 public:
  // A cancel is cancelRequested turning true while an open waits. The ids given out are
  // below ids; an open when all are taken fails with IE_MEMORY.
  explicit NetCommDriver(const bool& cancelRequested,
                         std::chrono::milliseconds connectBudget = kConnectBudget,
                         std::size_t ids = kDeviceIds);
  ~NetCommDriver() override;
  NetCommDriver(const NetCommDriver&) = delete;
  NetCommDriver& operator=(const NetCommDriver&) = delete;

  std::int16_t OpenComm(std::string_view address, std::uint16_t inQueue,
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
  // The address tried, with no system error number: the refusal says why.
  OpenAttempt LastOpen() const override { return lastOpen_; }

  void AllowEventLoop(bool allowed) override { eventLoop_ = allowed; }
  void AllowCancel(bool allowed) override { cancel_ = allowed; }

  std::string LossReason(std::int16_t id) const override;
  std::int16_t RefusedAfterOpen() const override { return refusedLate_; }

 private:
  struct Port;
  class Attempt;
  Port* Find(std::int16_t id) const;
  // The steps of an open; each leaves its reason in openRefusal_ when it fails.
  std::int16_t Resolve(const PortAddress& address, Attempt& attempt,
                       std::vector<sockaddr_storage>& found, std::vector<socklen_t>& lengths);
  std::int16_t Connect(const std::vector<sockaddr_storage>& found,
                       const std::vector<socklen_t>& lengths, Attempt& attempt, int& fd);
  static std::unique_ptr<Port> MakePort(int fd, const PortAddress& address);
  std::int16_t Handshake(Port& port, Attempt& attempt);

  const bool& cancelRequested_;
  std::chrono::milliseconds connectBudget_;
  std::size_t ids_;
  std::string openRefusal_;
  std::int16_t refusedLate_ = 0;
  OpenAttempt lastOpen_;
  bool eventLoop_ = true;
  bool cancel_ = true;                        // a cancel ends an open that waits
  std::vector<std::unique_ptr<Port>> ports_;  // indexed by device id; null when free
  // When each address was last closed by us.
  std::map<std::string, std::chrono::steady_clock::time_point> closedAt_;
};

}  // namespace zv
