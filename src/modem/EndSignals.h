#pragma once
// The signals that end the program (SIGTERM, SIGINT, SIGHUP, SIGQUIT). Outside a run one
// ends it at once, as the signal's default action does. During a run (a window run, the
// modem initialisation, batch S) it cancels the run, which then hangs up; when the run
// has ended the program ends by that same signal, so that its parent sees why. The
// hang-up gets at most kHangUpMs: a timer then delivers the signal again, and a second
// signal ends the program at once.
#include <functional>
#include <memory>

class QSocketNotifier;

namespace zv {

class EndSignals {
 public:
  static constexpr int kHangUpMs = 3000;

  // Installs the handlers; cancel ends the waits of a run in progress.
  explicit EndSignals(std::function<void()> cancel);
  ~EndSignals();  // the default actions again
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  // True while a run is in progress.
  bool InRun() const { return runs_ > 0; }

  // Told the signal just before it ends the program (the journal's last line); it must
  // not throw.
  void SetBeforeEnd(std::function<void(int)> beforeEnd) { beforeEnd_ = std::move(beforeEnd); }

  // One run, from its construction to its end. With no EndSignals (null) it does nothing.
  class Run {
   public:
    explicit Run(EndSignals* watch);
    ~Run();  // ends the program by the signal that came during the outermost run
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // True once a signal has cancelled the run.
    bool Signalled() const { return signals_ != nullptr && signals_->pending_ != 0; }

   private:
    EndSignals* signals_;
  };

 private:
  void Take();
  void Arrived(int signal);
  [[noreturn]] void End(int signal);

  std::function<void()> cancel_;
  std::function<void(int)> beforeEnd_;
  int pipe_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
  int runs_ = 0;
  int pending_ = 0;
};

}  // namespace zv
