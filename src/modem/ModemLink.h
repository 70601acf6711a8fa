#pragma once
// The watched exchange of the window: the line shown and sent, the modem's answer lines
// shown as they come, the wait ended by "OK"; the hang-up of a run.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "modem/OutcomeListeners.h"
#include "profile/Settings.h"
#include "text/Limits.h"
#include "text/Text.h"

namespace zv {

class CommDriver;
class EventWait;
class TZelComm;

// The watched exchange of the main window, with its two displays and the answer line
// being received.
class ModemLink {
 public:
  struct Displays {
    std::function<void(std::string_view)> showSent;      // sendLbl
    std::function<void(std::string_view)> showResponse;  // responseLbl
    std::function<std::string()> sentText;               // what sendLbl shows
    std::function<std::string()> responseText;           // what responseLbl shows
  };

  ModemLink(CommDriver& driver, Displays displays, BoundedText<limits::ReceiveLine>& receiveLine);

  // Opens the port Settings.Com, shows and writes the line, then waits until the
  // answer "OK", the budget or a cancel ends the wait, and closes the port; then tells
  // the listeners what happened, also when the port did not open.
  // Handlers may run; none of them may release this object.
  void SendAndWatch(const TSettings& settings, std::string_view line, std::int32_t budget,
                    const bool& cancelRequested);
  // The hang-up of a run: "ATH" watched, in a single pass since cancelRequested is set;
  // traced as the hang-up it is.
  void HangUp(const TSettings& settings, const bool& cancelRequested);
  // The receive handler: answer lines, ended by CR, go to the response display; a row of
  // empty lines is shown once.
  void CommReceive(TZelComm& sender, std::uint16_t count);
  // The hang-up line, written at once without the event loop, for an end that leaves no
  // time for an exchange (the display is gone): the watched exchange in progress is told
  // as cancelled where it stands, since it will not end, and the port of the exchange in
  // progress, watched or quiet, is closed; then the port is opened and set as for every
  // exchange. True when the line was written.
  bool HangUpNow(const TSettings& settings);

  // Told the outcome of every watched exchange.
  OutcomeListeners& Listeners() { return listeners_; }

 private:
  bool hangingUp_ = false;  // the watched exchange in progress is the hang-up
  CommDriver& driver_;
  Displays displays_;
  BoundedText<limits::ReceiveLine>& receiveLine_;
  OutcomeListeners listeners_;
  // The watched exchange in progress: gets the remaining characters of the answer line,
  // which never outlive it, and is told, once.
  void Tell(ExchangeOutcome& outcome);

  ExchangeOutcome* outcome_ = nullptr;  // of the watched exchange in progress, until told
  const EventWait* wait_ = nullptr;     // its wait, while it runs
  bool emptyShown_ = false;             // the last line it showed was empty
};

}  // namespace zv
