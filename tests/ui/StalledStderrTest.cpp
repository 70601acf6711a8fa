// A window run with the line trace on while standard error is a pipe nobody reads: the
// wait, a cancel by the run button and a signal's hang-up go on as without a trace. In
// a forked child of the test, with the program's own message handler, the real serial
// driver and modemsim.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <thread>

#include "comm/MessageOutput.h"
#include "comm/PosixCommDriver.h"
#include "modem/EndSignals.h"
#include "support/ModemSim.h"
#include "support/TempDir.h"
#include "support/WindowStart.h"
#include "ui/ErrorDisplay.h"
#include "ui/Mainf.h"

namespace zv {
namespace {

using namespace std::chrono_literals;

enum class End { Cancel, Signal };

// Standard error becomes a full pipe whose reader never reads.
void StallStderr(int pipeFds[2]) {
  dup2(pipeFds[1], STDERR_FILENO);
  const int flags = fcntl(STDERR_FILENO, F_GETFL);
  fcntl(STDERR_FILENO, F_SETFL, flags | O_NONBLOCK);
  while (write(STDERR_FILENO, ".", 1) == 1) {
  }
  fcntl(STDERR_FILENO, F_SETFL, flags);
}

// The child: the window started beside the profile, then a run of its one function,
// cancelled by the run button once the dial line is out, or waiting for the signal.
[[noreturn]] void RunWindow(const std::string& dir, End end, int pipeFds[2]) {
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  StallStderr(pipeFds);
  const messages::MessageOutput output(nullptr);
  QLoggingCategory::setFilterRules("zv.line=true");
  {
    test::WindowStart window;
    window.UseDriver<PosixCommDriver>(dir);
    TMainForm& form = window.MakeWindow(dir);
    EndSignals endSignals([&form](int signal) { form.Ending().Signalled(signal); });
    Guarded([&] { form.FormCreate(); });
    if (end == End::Cancel) QTimer::singleShot(500, form.SetBtn, &QPushButton::click);
    Guarded([&] { form.SetBtnClick(); });
  }
  _exit(0);
}

class StalledStderrTest : public ::testing::TestWithParam<End> {};

TEST_P(StalledStderrTest, TheRunEndsAndHangsUpAsWithoutATrace) {
  test::TempDir dir;
  dir.Write("Dralvent.INI",
            "[Allgemein]\r\nCom=1\r\nModemInit=ATE0\r\nWaitStart=20000\r\n"
            "[Funktionen]\r\nRuf=12\r\n");
  const test::ModemSim sim(dir.Dir(), {"--pause-ms", "0", "--no-carrier-ms", "60000"});
  ASSERT_TRUE(sim.Ready());
  int stalled[2];
  ASSERT_EQ(pipe2(stalled, O_CLOEXEC), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) RunWindow(dir.Dir(), GetParam(), stalled);

  const auto got = sim.AwaitReceived(2, 10s);
  const bool dialled = got.size() == 2 && got.back().text == "ATDT12";
  if (GetParam() == End::Signal && dialled) kill(pid, SIGTERM);
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() - start < 10s)
    std::this_thread::sleep_for(5ms);
  const bool ended = std::chrono::steady_clock::now() - start < 10s;
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(stalled[0]);
  close(stalled[1]);
  ASSERT_TRUE(dialled) << "held up before the dial line";
  ASSERT_TRUE(ended) << "held up by standard error";
  if (GetParam() == End::Signal) {
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
  } else {
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  EXPECT_EQ(test::Texts(sim.AwaitReceived(3, 2s)),
            (std::vector<std::string>{"ATE0", "ATDT12", "ATH"}));
}

INSTANTIATE_TEST_SUITE_P(Ends, StalledStderrTest, ::testing::Values(End::Cancel, End::Signal),
                         [](const ::testing::TestParamInfo<End>& p) {
                           return p.param == End::Cancel ? "Cancel" : "Signal";
                         });

}  // namespace
}  // namespace zv
