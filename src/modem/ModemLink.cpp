#include "modem/ModemLink.h"

#include <chrono>
#include <exception>
#include <optional>

#include "comm/CommDriver.h"
#include "comm/LineTrace.h"
#include "comm/Wait.h"
#include "comm/ZelComm.h"
#include "core/DialLine.h"
#include "core/Protocol.h"
#include "modem/Exchange.h"
#include "ports/ComPort.h"

namespace zv {

using exchange::InProgress;
using exchange::NoEventLoop;
using exchange::OpenPort;
using exchange::TraceName;
using exchange::TraceWaitEnd;
using exchange::WaitForEnd;
using exchange::WriteLine;

ModemLink::ModemLink(CommDriver& driver, Displays displays,
                     BoundedText<limits::ReceiveLine>& receiveLine)
    : driver_(driver), displays_(std::move(displays)), receiveLine_(receiveLine) {}

void ModemLink::SendAndWatch(const TSettings& settings, std::string_view line, std::int32_t budget,
                             const bool& cancelRequested) {
  ExchangeOutcome outcome;
  outcome.watched = true;
  outcome.line = line;
  outcome.budget = budget;
  outcome_ = &outcome;
  // Told however the exchange ends, an error of the receive handler included, unless it
  // was told already (HangUpNow).
  struct Told {
    ModemLink& link;
    ExchangeOutcome& outcome;
    ~Told() {
      link.wait_ = nullptr;
      if (link.outcome_ == &outcome) link.Tell(outcome);
    }
  } told{*this, outcome};
  // The receive handler runs from the event loop, which no exception may cross: an error
  // in it ends the wait and is raised to the caller of the exchange.
  std::exception_ptr failure;
  const auto comm = OpenPort(
      driver_, settings,
      [this, &failure](TZelComm& sender, std::uint16_t count) {
        try {
          CommReceive(sender, count);
        } catch (...) {
          if (!failure) failure = std::current_exception();
        }
      },
      outcome);
  if (!comm) return;
  const InProgress current(comm.get());
  // A far side may refuse the connection only once the line is on its way: then the port
  // did not open after all, and the displays get back what they showed.
  const std::string sentBefore = displays_.sentText();
  const std::string responseBefore = displays_.responseText();
  emptyShown_ = false;
  displays_.showSent(line);
  WriteLine(*comm, line, outcome);
  outcome.writeError = comm->TakeLastError();
  displays_.showResponse(outcome.writeError);
  EventWait wait(budget);
  wait_ = &wait;
  // Before the tests of every wait: an error of the receive handler, then the answer
  // "OK" on the response display.
  const WaitEnd end =
      WaitForEnd(wait, *comm, outcome, cancelRequested, [&]() -> std::optional<WaitEnd> {
        if (failure) return WaitEnd::ReceiveError;
        if (displays_.responseText() == "OK") return WaitEnd::Ok;
        return std::nullopt;
      });
  TraceWaitEnd(end == WaitEnd::Cancel && hangingUp_ ? trace::EndHangUp : TraceName(end), wait);
  exchange::Close(*comm, driver_, outcome);
  if (!outcome.opened) {
    displays_.showSent(sentBefore);
    displays_.showResponse(responseBefore);
  }
  if (failure) std::rethrow_exception(failure);
}

void ModemLink::HangUp(const TSettings& settings, const bool& cancelRequested) {
  // A single pass, as the cancel is already requested: the modem acts on "ATH" as it
  // reads it, and waiting for its answer would only keep the window from being idle
  // again; the close right after drops DTR, which hangs up a modem that follows DTR.
  hangingUp_ = true;
  struct Done {
    bool& hangingUp;
    ~Done() { hangingUp = false; }
  } done{hangingUp_};
  const HangUpOpen toItsEnd(driver_);
  SendAndWatch(settings, protocol::HangUpLine, DialTime(settings, ""), cancelRequested);
}

void ModemLink::Tell(ExchangeOutcome& outcome) {
  outcome_ = nullptr;
  outcome.unfinished = receiveLine_.str();
  receiveLine_.clear();
  listeners_.Tell(outcome);
}

bool ModemLink::HangUpNow(const TSettings& settings) {
  // Nothing will end the watched wait: the journal has to learn of its line now.
  if (outcome_ != nullptr && outcome_->opened) {
    outcome_->end = WaitEnd::Cancel;
    // Cut short within its write, it has waited for nothing yet.
    outcome_->elapsedMs = wait_ != nullptr ? wait_->Elapsed() : 0;
    Tell(*outcome_);
  }
  InProgress::ClosePort();
  // No event may be handled: what would deliver them is gone.
  const NoEventLoop without(driver_);
  const HangUpOpen toItsEnd(driver_);
  // The line as every exchange sets it (9600 bit/s, 8N1, no flow control), whatever
  // another program left on the port.
  TZelComm comm(driver_);
  comm.SetPort(PortOf(settings.Com));
  if (!comm.Open()) return false;
  const std::string_view line = protocol::HangUpLine;
  comm.WriteAtOnce(line.data(), static_cast<std::uint16_t>(line.size()));
  const bool written = comm.TakeLastError().empty();
  comm.Close();
  return written && driver_.RefusedAfterOpen() == 0;
}

void ModemLink::CommReceive(TZelComm& sender, std::uint16_t count) {
  bool grown = false;
  for (std::uint16_t n = 0; n < count; ++n) {
    // A read that delivers no byte leaves the NUL, which adds nothing to a line.
    char byte = '\0';
    sender.Read(&byte, 1);
    if (byte == protocol::LF || byte == '\0') continue;
    if (byte == protocol::CR) {
      // Showing an empty line again changes nothing on the display, however many come.
      const bool empty = receiveLine_.empty();
      if (!empty || !emptyShown_) displays_.showResponse(receiveLine_);
      emptyShown_ = empty;
      if (outcome_ != nullptr) AddAnswer(*outcome_, receiveLine_, std::chrono::system_clock::now());
      receiveLine_.clear();
      grown = false;
    } else {
      receiveLine_ += byte;
      grown = true;
    }
  }
  if (grown && outcome_ != nullptr) outcome_->unfinishedAt = std::chrono::system_clock::now();
}

}  // namespace zv
