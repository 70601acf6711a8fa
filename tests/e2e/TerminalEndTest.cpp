// The program ended while its modem terminal holds the port: the real binary on a display
// server of the test's own, the terminal opened and a line typed by keyboard (xdotool),
// then an ending signal or the display's loss. After a dial command the modem is hung up
// before the port is released, and the journal has the terminal's lines before its end.
#include <gtest/gtest.h>
#include <sys/file.h>

#include <cstring>
#include <thread>

#include "Program.h"
#include "support/DisplayServer.h"
#include "support/JournalLines.h"
#include "support/ModemSim.h"

namespace zv {
namespace {

using namespace std::chrono_literals;

struct EndCase {
  int signal;  // 0: the display goes away
  const char* line;
  bool hangsUp;
};

std::string CaseName(const ::testing::TestParamInfo<EndCase>& p) {
  return std::string(p.param.signal != 0 ? sigabbrev_np(p.param.signal) : "LostDisplay") +
         (p.param.hangsUp ? "_AfterADial" : "_WithoutADial");
}

// xdotool on the test's display, bounded; true when it did what it was told.
bool Xdotool(const test::XServer& display, std::vector<std::string> args) {
  test::Launch launch;
  launch.argv0 = "/usr/bin/xdotool";
  launch.args = std::move(args);
  launch.env = display.Env();
  const test::RunResult r = test::RunProcess(launch, 30s);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return !r.timedOut && r.exitCode == 0;
}

// Whether the device behind the link can be opened and locked as a run locks it.
bool Free(const std::string& link) {
  const int fd = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return locked;
}

class TerminalEndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(TerminalEndTest, TheEndHangsUpAfterADialThenReleasesThePort) {
  const EndCase c = GetParam();
  test::XServer display;
  ASSERT_TRUE(display.Started()) << "the display server did not start";
  test::ProgramCopy program;
  program.Dir().Write("Dralvent.INI",
                      "[Allgemein]\r\nName=Linie\r\nCom=1\r\nModemInit=ATE0\r\nWaitStart=0\r\n"
                      "Protokoll=1\r\n[Funktionen]\r\nRuf=12\r\n");
  const test::ModemSim sim(program.Dir().Dir(), {"--pause-ms", "0"});
  ASSERT_TRUE(sim.Ready());
  test::Launch launch;
  launch.argv0 = program.Program();
  launch.cwd = program.Dir().Dir();
  launch.env = display.Env();
  launch.env.emplace_back("ASAN_OPTIONS", "detect_leaks=0");  // a lost display ends inside Qt
  enum class Step { Start, Open, Typed, Ended, Failed } step = Step::Start;
  launch.whileRunning = [&](pid_t pid) {
    const auto got = test::Texts(sim.Received());
    switch (step) {
      case Step::Start:
        // The window's title names the profile once the modem's initialisation is over.
        if (got.empty()) return;
        step = Xdotool(display, {"search", "--sync", "--onlyvisible", "--name", "Linie$",
                                 "windowfocus", "--sync", "key", "alt+t"})
                   ? Step::Open
                   : Step::Failed;
        return;
      case Step::Open:
        step = Xdotool(display, {"search", "--sync", "--onlyvisible", "--name", "^Modem-Terminal",
                                 "windowfocus", "--sync", "type", "--delay", "5", c.line}) &&
                       Xdotool(display, {"key", "Return"})
                   ? Step::Typed
                   : Step::Failed;
        return;
      case Step::Typed:
        if (got.back() != c.line) return;
        // Its answer came too: the terminal has taken the line as sent.
        std::this_thread::sleep_for(300ms);
        if (c.signal != 0)
          kill(pid, c.signal);
        else
          display.Crash();
        step = Step::Ended;
        return;
      case Step::Ended:
      case Step::Failed:
        if (step == Step::Failed) kill(pid, SIGKILL);
        return;
    }
  };
  const test::RunResult r = test::RunProcess(launch, 90s);
  ASSERT_FALSE(r.timedOut) << r.err;
  ASSERT_EQ(step, Step::Ended) << r.err;
  if (c.signal != 0)
    EXPECT_EQ(r.signal, c.signal) << "exit code " << r.exitCode << "\n" << r.err;
  else
    EXPECT_EQ(r.exitCode, 1) << r.err;

  std::vector<std::string> expected = {"ATE0", c.line};
  if (c.hangsUp) expected.emplace_back("ATH");
  sim.AwaitReceived(expected.size(), 2s);
  std::this_thread::sleep_for(100ms);  // a moment for a line too many
  EXPECT_EQ(test::Texts(sim.Received()), expected);
  EXPECT_TRUE(Free(program.Dir().Path("COM1")));

  std::vector<std::string> last;
  for (const test::JournalLine& l :
       test::JournalLines(program.Dir().Read("Protokoll.txt").value_or("")))
    last.push_back(l.text);
  ASSERT_GE(last.size(), 3u);
  last.erase(last.begin(), last.end() - 3);
  const std::string end = c.signal != 0 ? "ENDE Signal SIG" + std::string(sigabbrev_np(c.signal))
                          : c.hangsUp   ? "ENDE Anzeige verloren; aufgelegt (ATH sofort gesendet)"
                                        : "ENDE Anzeige verloren";
  if (c.hangsUp)
    EXPECT_EQ(last, (std::vector<std::string>{"TERMINAL > COM1 \"ATH\\r\"", "TERMINAL geschlossen",
                                              end}));
  else
    EXPECT_EQ(std::vector<std::string>(last.begin() + 1, last.end()),
              (std::vector<std::string>{"TERMINAL geschlossen", end}));
}

INSTANTIATE_TEST_SUITE_P(Ends, TerminalEndTest,
                         ::testing::Values(EndCase{SIGTERM, "ATDT123;", true},
                                           EndCase{SIGINT, "ATDT123;", true},
                                           EndCase{SIGHUP, "ATDT123;", true},
                                           EndCase{SIGQUIT, "ATDT123;", true},
                                           EndCase{SIGTERM, "ATI", false},
                                           EndCase{0, "ATDT123;", true}, EndCase{0, "ATI", false}),
                         CaseName);

}  // namespace
}  // namespace zv
