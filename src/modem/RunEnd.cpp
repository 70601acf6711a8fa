#include "modem/RunEnd.h"

#include <unistd.h>

#include <chrono>
#include <exception>

#include "core/Shared.h"
#include "modem/EndSignals.h"
#include "text/Diagnostics.h"

namespace zv {
namespace {

// What the diagnostics hold gets this long at an end that must come on time; a reader
// that takes nothing meanwhile (a stalled pipe) loses the rest.
constexpr std::chrono::milliseconds kEndFlush{200};

// Qt's own exit code when the display connection breaks.
constexpr int kDisplayLostExit = 1;

}  // namespace

RunEnd::RunEnd(Steps steps) : steps_(std::move(steps)) {}

void RunEnd::Carry(const std::function<void()>& body, const std::function<void()>& hangUp,
                   HangUp when) {
  inRun_ = true;
  std::exception_ptr failure;
  try {
    body();
  } catch (...) {
    failure = std::current_exception();
  }
  if (when == HangUp::Always || Ended()) {
    try {
      hangUp();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  inRun_ = false;
  End();
  if (failure) std::rethrow_exception(failure);
}

void RunEnd::End() {
  if (Ended()) EndBy(signal_);
  if (closeAsked_) {
    closeAsked_ = false;
    if (steps_.close) steps_.close();
  }
}

void RunEnd::Cancel() {
  CancelRequested = true;
}

bool RunEnd::Close() {
  if (!inRun_) {
    ReleaseHeld(Release::Close);
    return true;
  }
  closeAsked_ = true;
  return false;
}

void RunEnd::Signalled(int signal) {
  if (Ended()) return;
  signal_ = signal;
  EndSignals::RestoreDefaults();
  EndSignals::DeliverAgainAfter(signal, kHangUpMs);
  if (!inRun_) EndBy(signal);
  Cancel();
  if (steps_.closeBox) steps_.closeBox();
}

void RunEnd::DisplayLost() {
  // A signal from here on ends the program at once.
  EndSignals::RestoreDefaults();
  bool hungUp = false;
  if (inRun_) {
    Cancel();  // the boxes went with the display
    if (steps_.hangUpNow) hungUp = steps_.hangUpNow();
  }
  if (ReleaseHeld(Release::DisplayLost)) hungUp = true;
  LastWord(0, hungUp);
  diag::Flush(kEndFlush);
  _exit(kDisplayLostExit);
}

void RunEnd::EndBy(int signal) {
  ReleaseHeld(Release::Signal);
  LastWord(signal);
  diag::Flush(kEndFlush);
  EndSignals::EndBy(signal);
}

bool RunEnd::ReleaseHeld(Release how) {
  try {
    return steps_.release && steps_.release(how);
  } catch (...) {
    return false;  // the end goes on all the same
  }
}

void RunEnd::LastWord(int signal, bool hungUpNow) {
  if (steps_.lastWord) steps_.lastWord(signal, hungUpNow);
}

}  // namespace zv
