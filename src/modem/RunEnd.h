#pragma once
// How a run ends, written once. A run is the modem initialisation, a function run of the
// window or batch S, from the moment it has its line until it has hung up. The window
// and batch mode carry their runs through here, and whatever asks a run to end calls in
// here: the window's cancel and close, an ending signal, a lost display. Whoever asks,
// the steps come in this order:
//
//   1. cancel: CancelRequested ends the wait in progress at its next test; after a
//      signal a box the run shows (a display-only run's) closes as well;
//   2. hang-up: the run's own, "ATH" through the event loop (the window's in a single
//      pass, batch S's quietly); after a lost display at once without the event loop
//      (hangUpNow), since no event can be handled any more;
//   3. release: whatever holds the port outside a run, the modem terminal, lets it go,
//      with its own "ATH" first where its last dial command was not hung up, at a signal
//      through the event loop, after a lost display at once (release);
//   4. end: the run's hang-up has brought the window back to idle; then a close asked
//      for during the run closes the window, a signal ends the program by that signal,
//      a lost display ends it with exit code 1; the journal has its last word just
//      before the program ends.
//
// A cancel by the run button is step 1 alone: the run then takes steps 2 and 4 itself,
// as a run does that ends by its "OK" or its budget. A close, a signal or a lost display
// outside a run takes steps 3 and 4.
#include <functional>

namespace zv {

class RunEnd {
 public:
  // How long the hang-up after a signal may take before the signal ends the program
  // wherever it is stuck; a second signal ends it at once.
  static constexpr int kHangUpMs = 3000;

  // How step 3 may let go: the window closes and the program goes on to its end through
  // the event loop (Close); the program ends here and never comes back to what it was
  // doing, so a line still waiting to be written never goes (Signal); and as Signal, but
  // without the event loop (DisplayLost).
  enum class Release { Close, Signal, DisplayLost };

  struct Steps {
    std::function<void()> closeBox;   // step 1 after a signal: closes a box the run shows
    std::function<bool()> hangUpNow;  // step 2 after a lost display; true when sent
    std::function<void()> close;      // step 4 of a close asked for during a run
    // Just before the program ends by a signal (its number) or by a lost display (0),
    // with whether the hang-up after a lost display was sent; it must not throw.
    std::function<void(int, bool)> lastWord;
    // Step 3: lets go of the port held outside a run; true when a hang-up line was
    // written. It must not throw.
    std::function<bool(Release)> release;
  };
  explicit RunEnd(Steps steps);
  RunEnd(const RunEnd&) = delete;
  RunEnd& operator=(const RunEnd&) = delete;

  // Carries one run: body, then hangUp (step 2, and for the window its way back to idle),
  // always or only when a signal asked the run to end, then step 3. An error raised by
  // body or hangUp passes on after that. Handlers may run.
  enum class HangUp { Always, WhenEnded };
  void Carry(const std::function<void()>& body, const std::function<void()>& hangUp, HangUp when);

  bool InRun() const { return inRun_; }
  // True once a signal has asked the run in progress to end: lines still to come stay unsent.
  bool Ended() const { return signal_ != 0; }

  // The run button, pressed in a run or not: step 1 for the wait in progress.
  void Cancel();
  // The window is asked to close: true when it may close now, after step 3; during a run
  // false, and the window closes once the run has hung up.
  bool Close();
  // An ending signal: outside a run steps 3 and 4 at once, the release given the hang-up's
  // time; in a run step 1 now, and once the run has hung up, the end by that signal.
  void Signalled(int signal);
  // The display connection is gone and no event can be handled any more: in a run
  // steps 1 and 2 at once, then 3 and the end, with what the diagnostics hold written
  // first.
  [[noreturn]] void DisplayLost();

 private:
  void End();
  [[noreturn]] void EndBy(int signal);
  void LastWord(int signal, bool hungUpNow = false);
  bool ReleaseHeld(Release how);

  Steps steps_;
  bool inRun_ = false;
  bool closeAsked_ = false;
  int signal_ = 0;
};

}  // namespace zv
