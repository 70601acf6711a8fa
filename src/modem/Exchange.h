#pragma once
// The exchanges with the modem: one line sent through a freshly opened port, watched
// for the answer "OK" (ModemLink) or sent quietly (here); the steps both take.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "comm/ZelComm.h"
#include "core/DialLine.h"
#include "core/Outcome.h"
#include "profile/Settings.h"
#include "text/Text.h"

namespace zv {

class CommDriver;
class EventWait;

// While it lives, a cancel (or a signal) that comes during an open does not end it: the
// hang-up is tried to its end, and only the wait after its line is cut short.
class HangUpOpen {
 public:
  explicit HangUpOpen(CommDriver& driver);
  ~HangUpOpen();
  HangUpOpen(const HangUpOpen&) = delete;
  HangUpOpen& operator=(const HangUpOpen&) = delete;

 private:
  CommDriver& driver_;
};

// Opens the port, writes the line and waits its whole budget unless cancelled; the
// modem's answers are never read. Handlers may run. What happened, for a caller that
// reports it (no answers: none are read).
ExchangeOutcome SendQuiet(CommDriver& driver, const TSettings& settings, std::string_view line,
                          std::int32_t budget, const bool& cancelRequested);

// The steps every exchange takes, watched or quiet.
namespace exchange {

// The opened port, or null with the component's text of why not in the outcome, traced.
std::unique_ptr<TZelComm> OpenPort(CommDriver& driver, const TSettings& settings,
                                   TNotifyReceiveEvent onReceive, ExchangeOutcome& outcome);

// While it lives, its port is that of the exchange in progress: only one runs at a time.
class InProgress {
 public:
  explicit InProgress(TZelComm* comm);
  ~InProgress();
  InProgress(const InProgress&) = delete;
  InProgress& operator=(const InProgress&) = delete;
  // Closes the port of the exchange in progress, watched or quiet, if one runs.
  static void ClosePort();
};

// While it lives the driver handles no event, for a write at an end that leaves none to
// handle (the display is gone).
class NoEventLoop {
 public:
  explicit NoEventLoop(CommDriver& driver);
  ~NoEventLoop();
  NoEventLoop(const NoEventLoop&) = delete;
  NoEventLoop& operator=(const NoEventLoop&) = delete;

 private:
  CommDriver& driver_;
};

// What the trace calls the end of a wait.
const char* TraceName(WaitEnd end);
void TraceWaitEnd(const char* reason, const EventWait& wait);

void WriteLine(TZelComm& comm, std::string_view line, ExchangeOutcome& outcome);

// Closes the port. A far side that refused the connection only as the exchange went on
// (a raw network port, which says nothing when it takes one) makes the outcome that of
// an open refused: nothing reached the device.
void Close(TZelComm& comm, CommDriver& driver, ExchangeOutcome& outcome);

// The tests of a pass that only the watched wait makes, before those of every wait: how
// they end the wait, or nothing.
using OwnTests = std::function<std::optional<WaitEnd>()>;

// The wait of an exchange, pass by pass until a test ends it: after the pending events,
// the wait's own tests, if it has any, then those of every wait. How and when it ended
// goes into the outcome.
WaitEnd WaitForEnd(EventWait& wait, const TZelComm& comm, ExchangeOutcome& outcome,
                   const bool& cancelRequested, const OwnTests& ownTests);

}  // namespace exchange

}  // namespace zv
