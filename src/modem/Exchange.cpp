#include "modem/Exchange.h"

#include <exception>
#include <memory>

#include "comm/CommDriver.h"
#include "comm/LineTrace.h"
#include "comm/Wait.h"
#include "comm/ZelComm.h"
#include "core/ComPort.h"
#include "core/Protocol.h"

namespace zv {
namespace {

// The opened port, or null with the component's text of why not in whyNot, traced.
std::unique_ptr<TZelComm> OpenPort(CommDriver& driver, const TSettings& settings,
                                   TNotifyReceiveEvent onReceive, std::string& whyNot) {
  auto comm = std::make_unique<TZelComm>(driver);
  comm->SetPort(PortOf(settings.Com));
  comm->SetOnReceive(std::move(onReceive));
  if (!comm->Open()) {
    whyNot = comm->TakeLastError();
    qCDebug(zvLine, trace::OpenFailed, static_cast<int>(comm->Port()), whyNot.c_str());
    return nullptr;
  }
  return comm;
}

void TraceWaitEnd(const char* reason, const EventWait& wait) {
  qCDebug(zvLine, trace::WaitEnded, reason, static_cast<int>(wait.Elapsed()));
}

void WriteLine(TZelComm& comm, std::string_view line) {
  comm.Write(line.data(), static_cast<std::uint16_t>(line.size()));
}

}  // namespace

ModemLink::ModemLink(CommDriver& driver, Displays displays,
                     BoundedText<limits::ReceiveLine>& receiveLine)
    : driver_(driver), displays_(std::move(displays)), receiveLine_(receiveLine) {}

void ModemLink::SendAndWatch(const TSettings& settings, std::string_view line, std::int32_t budget,
                             const bool& cancelRequested) {
  // The receive handler runs from the event loop, which no exception may cross: an error
  // in it ends the wait and is raised to the caller of the exchange.
  std::exception_ptr failure;
  std::string whyNot;
  const auto comm = OpenPort(
      driver_, settings,
      [this, &failure](TZelComm& sender, std::uint16_t count) {
        try {
          CommReceive(sender, count);
        } catch (...) {
          if (!failure) failure = std::current_exception();
        }
      },
      whyNot);
  if (!comm) return;
  open_ = comm.get();
  struct Release {
    TZelComm*& open;
    ~Release() { open = nullptr; }
  } release{open_};
  displays_.showSent(line);
  WriteLine(*comm, line);
  displays_.showResponse(comm->TakeLastError());
  EventWait wait(budget);
  const char* end = nullptr;
  while (end == nullptr) {
    wait.Pass();
    if (failure) {
      end = trace::EndReceiveError;
    } else if (displays_.responseText() == "OK") {
      end = trace::EndOk;
    } else if (wait.TimeUp()) {
      end = trace::EndTimeOut;
    } else if (cancelRequested) {
      end = trace::EndCancel;
    }
  }
  TraceWaitEnd(end, wait);
  comm->Close();
  if (failure) std::rethrow_exception(failure);
}

void ModemLink::HangUpNow(const TSettings& settings) {
  if (open_ != nullptr) open_->Close();
  const std::int16_t id =
      driver_.OpenComm(PortName(PortOf(settings.Com)), kDefaultBufSize, kDefaultBufSize);
  if (id < 0) return;
  const std::string_view line = protocol::HangUpLine;
  driver_.WriteComm(id, line.data(), static_cast<std::uint16_t>(line.size()));
  driver_.CloseComm(id);
}

void ModemLink::CommReceive(TZelComm& sender, std::uint16_t count) {
  for (std::uint16_t n = 0; n < count; ++n) {
    // A read that delivers no byte leaves the NUL, which adds nothing to a line.
    char byte = '\0';
    sender.Read(&byte, 1);
    if (byte == protocol::LF || byte == '\0') continue;
    if (byte == protocol::CR) {
      displays_.showResponse(receiveLine_);
      receiveLine_.clear();
    } else {
      receiveLine_ += byte;
    }
  }
}

std::optional<std::string> SendQuiet(CommDriver& driver, const TSettings& settings,
                                     std::string_view line, std::int32_t budget,
                                     const bool& cancelRequested) {
  std::string whyNot;
  const auto comm = OpenPort(driver, settings, nullptr, whyNot);
  if (!comm) return whyNot;
  WriteLine(*comm, line);
  EventWait wait(budget);
  const char* end = nullptr;
  while (end == nullptr) {
    wait.Pass();
    if (wait.TimeUp()) {
      end = trace::EndTimeOut;
    } else if (cancelRequested) {
      end = trace::EndCancel;
    }
  }
  TraceWaitEnd(end, wait);
  comm->Close();
  return std::nullopt;
}

}  // namespace zv
