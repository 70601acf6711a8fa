// The ending signals during the window's runs, in a forked child of the test with the
// real serial driver against modemsim: a signal in a run hangs up, then ends the process
// by that signal; outside a run it ends it at once.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <cstring>
#include <thread>

#include "comm/PosixCommDriver.h"
#include "modem/EndSignals.h"
#include "support/JournalLines.h"
#include "support/ModemSim.h"
#include "support/TempDir.h"
#include "support/WindowStart.h"
#include "ui/ErrorDisplay.h"
#include "ui/Mainf.h"
#include "ui/QtDialogs.h"

namespace zv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

enum class Phase {
  Init,         // the modem initialisation's wait
  Run,          // a run's dial wait
  Idle,         // the window waits for the user
  StuckHangUp,  // a run whose hang-up never ends
  DisplayOnly,  // a display-only run, its box open
};

struct WindowCase {
  int signal;
  Phase phase;
};

// The real driver; with stuck its write of the hang-up line blocks far beyond 3 s.
class StuckHangUpDriver : public PosixCommDriver {
 public:
  using PosixCommDriver::PosixCommDriver;
  bool stuck = false;
  int WriteComm(std::int16_t id, const void* buffer, std::uint16_t count) override {
    if (stuck && count >= 3 && std::memcmp(buffer, "ATH", 3) == 0) std::this_thread::sleep_for(20s);
    return PosixCommDriver::WriteComm(id, buffer, count);
  }
};

// One byte on ready: the child has reached the waiting state of its phase.
void SayReady(int ready) {
  if (write(ready, "r", 1) != 1) _exit(3);
}

// The child: the window started beside the profile, then a run of its one function or
// the wait for the user. It never returns. Idle and DisplayOnly say on ready when the
// window waits for the user or shows its box.
[[noreturn]] void RunWindow(const std::string& dir, Phase phase, int ready) {
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  QtDialogs boxes;  // the display-only run's box is a real one
  {
    test::WindowStart window;
    window.UseDriver<StuckHangUpDriver>(dir).stuck = phase == Phase::StuckHangUp;
    if (phase == Phase::DisplayOnly) window.userDialogs = &boxes;
    window.shift = phase == Phase::DisplayOnly;
    TMainForm& form = window.MakeWindow(dir);
    EndSignals endSignals([&form](int signal) { form.Ending().Signalled(signal); });
    Guarded([&] { form.FormCreate(); });
    if (phase == Phase::Idle) {
      SayReady(ready);
      QCoreApplication::exec();
    } else {
      QTimer boxWatch;
      QObject::connect(&boxWatch, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() == nullptr) return;
        SayReady(ready);
        boxWatch.stop();
      });
      if (phase == Phase::DisplayOnly) boxWatch.start(10);
      Guarded([&] { form.SetBtnClick(); });
    }
  }
  _exit(0);
}

std::string CaseName(const WindowCase& c) {
  const char* const phases[] = {"Init", "Run", "Idle", "StuckHangUp", "DisplayOnly"};
  return std::string(sigabbrev_np(c.signal)) + "_" + phases[static_cast<int>(c.phase)];
}

class WindowSignalTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowSignalTest, EndsByTheSignalAfterTheHangUpOfARun) {
  const WindowCase c = GetParam();
  test::TempDir dir;
  dir.Write("Dralvent.INI",
            "[Allgemein]\r\nCom=1\r\nModemInit=ATE0\r\nWaitStart=20000\r\nWaitNumber=25\r\n"
            "Protokoll=1\r\n"
            "[Funktionen]\r\nRuf=12\r\n");
  std::vector<std::string> options = {"--pause-ms", "0", "--no-carrier-ms", "60000"};
  if (c.phase == Phase::Init) options.push_back("--silent");
  const test::ModemSim sim(dir.Dir(), options);
  ASSERT_TRUE(sim.Ready());

  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) RunWindow(dir.Dir(), c.phase, ready[1]);
  close(ready[1]);

  // The signal comes once the line of the phase has reached the modem.
  const bool initOnly =
      c.phase == Phase::Init || c.phase == Phase::Idle || c.phase == Phase::DisplayOnly;
  const std::string waitFor = initOnly ? "ATE0" : "ATDT12";
  const auto got = sim.AwaitReceived(initOnly ? 1 : 2, 10s);
  const bool reached = !got.empty() && got.back().text == waitFor;
  // The answer "OK" ends the initialisation; then the window waits, or shows its box.
  bool inPhase = true;
  if (c.phase == Phase::Idle || c.phase == Phase::DisplayOnly) {
    pollfd waiting{ready[0], POLLIN, 0};
    char byte = 0;
    inPhase = poll(&waiting, 1, 10000) == 1 && read(ready[0], &byte, 1) == 1;
  }
  close(ready[0]);
  const auto sent = Clock::now();
  kill(pid, c.signal);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0 && Clock::now() - sent < 10s)
    std::this_thread::sleep_for(5ms);
  const double took = std::chrono::duration<double>(Clock::now() - sent).count();
  if (took >= 10) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(reached) << "the modem did not receive " << waitFor;
  ASSERT_TRUE(inPhase) << "the window did not reach its wait";
  std::printf("%s: ended %.3f s after the signal\n", strsignal(c.signal), took);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), c.signal);

  std::vector<std::string> expected;
  switch (c.phase) {
    case Phase::Init:
      expected = {"ATE0", "ATH"};
      break;
    case Phase::Run:
      expected = {"ATE0", "ATDT12", "ATH"};
      break;
    case Phase::DisplayOnly:
      expected = {"ATE0", "ATH"};  // the box closed, the run hung up
      break;
    case Phase::Idle:
      expected = {"ATE0"};  // nothing to hang up
      break;
    case Phase::StuckHangUp:
      expected = {"ATE0", "ATDT12"};  // the hang-up got its 3 s and no more
      EXPECT_GT(took, 2.9);
      break;
  }
  EXPECT_LT(took, 3.5);
  // What the modem has yet to read, then a moment for a line too many.
  sim.AwaitReceived(expected.size(), 2s);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(test::Texts(sim.Received()), expected);

  // The journal's last line names the signal, after the hang-up's lines; a hang-up that
  // never ends leaves it out, as the signal's second delivery ends the program at once.
  const std::vector<test::JournalLine> journal =
      test::JournalLines(dir.Read("Protokoll.txt").value_or(""));
  ASSERT_FALSE(journal.empty());
  const std::string last = journal.back().text;
  if (c.phase == Phase::StuckHangUp) {
    EXPECT_EQ(last.rfind("WAHL Ende abgebrochen ", 0), 0u) << last;
  } else {
    EXPECT_EQ(last, "ENDE Signal SIG" + std::string(sigabbrev_np(c.signal)));
    if (c.phase != Phase::Idle) {
      // The hang-up makes one pass after the cancel: an "OK" the modem sent meanwhile ends
      // it as well (a loaded machine's pass can take long enough).
      ASSERT_GE(journal.size(), 2u);
      const std::string hangUp = journal[journal.size() - 2].text;
      EXPECT_TRUE(hangUp.rfind("AUFLEGEN Ende abgebrochen ", 0) == 0 ||
                  hangUp.rfind("AUFLEGEN Ende OK ", 0) == 0)
          << hangUp;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, WindowSignalTest,
    ::testing::Values(WindowCase{SIGTERM, Phase::Run}, WindowCase{SIGINT, Phase::Run},
                      WindowCase{SIGHUP, Phase::Run}, WindowCase{SIGQUIT, Phase::Run},
                      WindowCase{SIGTERM, Phase::Init}, WindowCase{SIGINT, Phase::Init},
                      WindowCase{SIGHUP, Phase::Init}, WindowCase{SIGQUIT, Phase::Init},
                      WindowCase{SIGTERM, Phase::Idle}, WindowCase{SIGINT, Phase::Idle},
                      WindowCase{SIGTERM, Phase::StuckHangUp},
                      WindowCase{SIGTERM, Phase::DisplayOnly}),
    [](const ::testing::TestParamInfo<WindowCase>& p) { return CaseName(p.param); });

}  // namespace
}  // namespace zv
