/*
 * Takes an exchange through its steps: open the port, register it as current, write the line,
 * wait, close. SendQuiet runs them in that order, and a watched exchange can run the same steps
 * with a receive handler and tests of its own. The ExchangeOutcome handed along is filled in step
 * by step, so a failed open still leaves its reason there. The shared inProgress pointer lets
 * ClosePort reach the port from outside the exchange.
 */
#include "modem/Exchange.h"

#include <cerrno>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "comm/CommDriver.h"
#include "comm/LineTrace.h"
#include "comm/Wait.h"
#include "comm/ZelComm.h"
#include "core/Protocol.h"
#include "ports/ComPort.h"

namespace zv {
namespace {

// The port of the exchange in progress, watched or quiet: only one runs at a time.
TZelComm* inProgress = nullptr;

// The tests of a pass that every wait makes, in this order.
std::optional<WaitEnd> TestsOfEveryWait(const EventWait& wait, const TZelComm& comm,
                                        ExchangeOutcome& outcome, const bool& cancelRequested) {
  // A connection that went away ends the wait: nothing can come any more.
  outcome.lossReason = comm.LossReason();
  // The order decides when several hold in one pass: a lost connection comes before a spent
  // budget, and a budget that runs out in the pass of a cancel counts as TimeUp.
  if (!outcome.lossReason.empty()) return WaitEnd::Lost;
  if (wait.TimeUp()) return WaitEnd::TimeUp;
  if (cancelRequested) return WaitEnd::Cancel;
  return std::nullopt;
}

}  // namespace

namespace exchange {

std::unique_ptr<TZelComm> OpenPort(CommDriver& driver, const TSettings& settings,
                                   TNotifyReceiveEvent onReceive, ExchangeOutcome& outcome) {
  auto comm = std::make_unique<TZelComm>(driver);
  comm->SetPort(PortOf(settings.Com));
  comm->SetOnReceive(std::move(onReceive));
  outcome.port = comm->Port();
  const bool opened = comm->Open();
  // Port 0 makes no driver call, so the driver's last attempt would be another's.
  if (outcome.port != 0) {
    const OpenAttempt attempt = driver.LastOpen();
    outcome.device = attempt.device;
    outcome.openErrno = opened ? 0 : attempt.error;
    outcome.console = !opened && attempt.console;
  }
  if (!opened) {
    outcome.openError = comm->TakeLastError();
    // Someone else may have the device: the holder of its lock is looked for first, and only
    // without one a process that has it open.
    if (outcome.openErrno == EWOULDBLOCK || outcome.openErrno == EBUSY) {
      outcome.holder = FindLockHolder(outcome.device);
      if (!outcome.holder) outcome.holder = FindOpenHolder(outcome.device);
    }
    ZV_TRACE(trace::OpenFailed, static_cast<int>(comm->Port()), outcome.openError.c_str());
    return nullptr;
  }
  outcome.opened = true;
  return comm;
}

InProgress::InProgress(TZelComm* comm) {
  inProgress = comm;
}

// SendQuiet declares this guard after the port's owner, so it is destroyed first and the pointer
// is cleared while the port still exists.
InProgress::~InProgress() {
  inProgress = nullptr;
}

void InProgress::ClosePort() {
  if (inProgress != nullptr) inProgress->Close();
}

NoEventLoop::NoEventLoop(CommDriver& driver) : driver_(driver) {
  driver_.AllowEventLoop(false);
}

NoEventLoop::~NoEventLoop() {
  driver_.AllowEventLoop(true);
}

const char* TraceName(WaitEnd end) {
  switch (end) {
    case WaitEnd::Ok:
      return trace::EndOk;
    case WaitEnd::TimeUp:
      return trace::EndTimeOut;
    case WaitEnd::Cancel:
      return trace::EndCancel;
    case WaitEnd::ReceiveError:
      return trace::EndReceiveError;
    case WaitEnd::Lost:
      return trace::EndLost;
    case WaitEnd::NotOpened:
      break;  // there was no wait
  }
  return "";
}

void TraceWaitEnd(const char* reason, const EventWait& wait) {
  ZV_TRACE(trace::WaitEnded, reason, static_cast<int>(wait.Elapsed()));
}

void WriteLine(TZelComm& comm, std::string_view line, ExchangeOutcome& outcome) {
  outcome.written = std::chrono::system_clock::now();
  comm.Write(line.data(), static_cast<std::uint16_t>(line.size()));
}

void Close(TZelComm& comm, CommDriver& driver, ExchangeOutcome& outcome) {
  comm.Close();
  if (driver.RefusedAfterOpen() == 0) return;
  // A fresh outcome drops what the write and the wait recorded, such as written and elapsedMs.
  // opened is not copied either: SendAndWatch tests it afterwards to put the old display texts
  // back.
  ExchangeOutcome refused;
  refused.watched = outcome.watched;
  refused.port = outcome.port;
  refused.device = outcome.device;
  refused.openError = driver.OpenRefusal();
  refused.line = outcome.line;
  refused.budget = outcome.budget;
  outcome = std::move(refused);
  ZV_TRACE(trace::OpenFailed, static_cast<int>(comm.Port()), outcome.openError.c_str());
}

WaitEnd WaitForEnd(EventWait& wait, const TZelComm& comm, ExchangeOutcome& outcome,
                   const bool& cancelRequested, const OwnTests& ownTests) {
  std::optional<WaitEnd> end;
  do {
    // The pass comes before the first test, so pending events are handled once even when
    // cancelRequested is already set; the single pass of ModemLink::HangUp rests on this.
    wait.Pass();
    // An end found here skips the common tests, so an "OK" wins over a loss, a spent budget or a
    // cancel in the same pass.
    if (ownTests) end = ownTests();
    if (!end) end = TestsOfEveryWait(wait, comm, outcome, cancelRequested);
  } while (!end);
  outcome.end = *end;
  outcome.elapsedMs = wait.Elapsed();
  return *end;
}

}  // namespace exchange

HangUpOpen::HangUpOpen(CommDriver& driver) : driver_(driver) {
  driver_.AllowCancel(false);
}

HangUpOpen::~HangUpOpen() {
  driver_.AllowCancel(true);
}

ExchangeOutcome SendQuiet(CommDriver& driver, const TSettings& settings, std::string_view line,
                          std::int32_t budget, const bool& cancelRequested) {
  ExchangeOutcome outcome;
  outcome.line = line;
  outcome.budget = budget;
  const auto comm = exchange::OpenPort(driver, settings, nullptr, outcome);
  if (!comm) return outcome;
  const exchange::InProgress current(comm.get());
  exchange::WriteLine(*comm, line, outcome);
  // A write error does not end the exchange: it is noted, and the wait follows all the same.
  outcome.writeError = comm->TakeLastError();
  EventWait wait(budget);
  // No test for "OK": the quiet exchange reads no answer.
  const WaitEnd end = exchange::WaitForEnd(wait, *comm, outcome, cancelRequested, nullptr);
  exchange::TraceWaitEnd(exchange::TraceName(end), wait);
  exchange::Close(*comm, driver, outcome);
  return outcome;
}

}  // namespace zv
