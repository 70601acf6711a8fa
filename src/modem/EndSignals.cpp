/*
 * Moves signals out of handler context: Handler writes the signal number into a pipe, the notifier
 * wakes the Qt event loop, and Take passes each number to the callback, where ordinary code may
 * run. The write end is a single variable for the whole process, so only one EndSignals object can
 * be in service at a time.
 */
#include "modem/EndSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

namespace zv {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// The handler's end of the self-pipe; the handler does nothing but write to it.
volatile sig_atomic_t writeEnd = -1;

void Handler(int signal) {
  // write may change errno, which the interrupted code may be about to read.
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t n = write(writeEnd, &byte, 1);
  errno = saved;
}

void SetAction(int signal, void (*action)(int)) {
  struct sigaction sa {};
  sa.sa_handler = action;
  sigemptyset(&sa.sa_mask);
  // SA_RESTART lets restartable system calls resume after the handler instead of failing with
  // EINTR.
  sa.sa_flags = action == SIG_DFL ? 0 : SA_RESTART;
  sigaction(signal, &sa, nullptr);
}

}  // namespace

EndSignals::EndSignals(std::function<void(int)> arrived) : arrived_(std::move(arrived)) {
  if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;  // then the default actions stay
  // Set before the handlers are installed, or an early signal would be written to descriptor -1
  // and lost.
  writeEnd = pipe_[1];
  notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                   [this] { Take(); });
  for (const int s : kSignals) SetAction(s, Handler);
}

EndSignals::~EndSignals() {
  // The handlers go first, so that none writes to a closed pipe, and the notifier goes before the
  // descriptor it watches.
  RestoreDefaults();
  notifier_.reset();
  writeEnd = -1;
  for (const int fd : pipe_)
    if (fd >= 0) close(fd);
}

void EndSignals::RestoreDefaults() {
  for (const int s : kSignals) SetAction(s, SIG_DFL);
}

void EndSignals::EndBy(int signal) {
  // With Handler still installed, raise would only write another byte.
  RestoreDefaults();
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  // A blocked signal would stay pending instead of ending the process.
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(128 + signal);  // only if the signal's action did not end the process
}

void EndSignals::DeliverAgainAfter(int signal, int ms) {
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = signal;
  timer_t timer{};
  if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) return;
  itimerspec when{};
  // 2500 ms becomes 2 s and 500000000 ns. The interval stays zero, so the timer fires once; ms
  // must be above 0, because a zero time leaves it disarmed.
  when.it_value.tv_sec = ms / 1000;
  when.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  timer_settime(timer, 0, &when, nullptr);
}

void EndSignals::Take() {
  // Several signals may be waiting; the pipe is non-blocking, so the read fails once it is empty
  // and the loop ends.
  unsigned char byte = 0;
  while (read(pipe_[0], &byte, 1) == 1) arrived_(byte);
}

}  // namespace zv
