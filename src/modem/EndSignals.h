#pragma once
// The signals that end the program (SIGTERM, SIGINT, SIGHUP, SIGQUIT), brought into the
// event loop through a self-pipe: the handler itself only writes a byte. What a signal
// does, at once or after the hang-up of a run, is RunEnd's to decide.
#include <functional>
#include <memory>

class QSocketNotifier;

namespace zv {

class EndSignals {
 public:
  // Installs the handlers; arrived runs in the event loop with each signal that came.
  explicit EndSignals(std::function<void(int)> arrived);
  ~EndSignals();  // the default actions again
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  // The default actions again, so that another of these signals ends the program at once.
  static void RestoreDefaults();
  // Ends the program by the signal, as its default action does, so that the parent sees why.
  [[noreturn]] static void EndBy(int signal);
  // After ms the signal comes again; with its default action back it ends the program
  // wherever the program is stuck.
  static void DeliverAgainAfter(int signal, int ms);

 private:
  void Take();

  std::function<void(int)> arrived_;
  int pipe_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace zv
