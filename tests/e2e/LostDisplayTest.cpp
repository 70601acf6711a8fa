// A display that goes away during a run: Qt ends the process at once, but the modem
// hangs up before, and the program ends with exit code 1. With a display server of the
// test's own: Xvfb for X11, weston's headless backend for Wayland.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ErrPipe.h"
#include "Program.h"
#include "support/DisplayServer.h"
#include "support/JournalLines.h"
#include "support/ModemSim.h"
#include "support/Ser2net.h"
#include "support/TempDir.h"

namespace zv {
namespace {

using namespace std::chrono_literals;

// These tests crash a running display server under the program and check that the modem still gets
// its hang-up. The callback in whileRunning polls the modem simulator and crashes the server once
// the first line has arrived, so the loss falls inside the wait after the initialisation. After
// the run, the exit code and the lines at the simulator give the result. One test covers both
// display servers, each with standard error read or blocked, and also checks journal and trace.
// The other puts ser2net between program and modem.
enum class Server { X11, Wayland };

struct LostCase {
  Server server;
  bool stalledStderr;  // else read; the trace shows its pattern on every line
};

class LostDisplayTest : public ::testing::TestWithParam<LostCase> {};

TEST_P(LostDisplayTest, TheModemInitialisationHangsUpBeforeTheProcessEnds) {
  const LostCase c = GetParam();
  std::unique_ptr<test::DisplayServer> server;
  if (c.server == Server::X11)
    server = std::make_unique<test::XServer>();
  else
    server = std::make_unique<test::WaylandServer>();
  ASSERT_TRUE(server->Started()) << "the display server did not start";
  test::ProgramCopy program;
  // The initialisation waits long for an answer that never comes.
  program.Dir().Write(
      "Dralvent.INI",
      "[Allgemein]\r\nCom=1\r\nModemInit=ATE0\r\nWaitStart=20000\r\nProtokoll=1\r\n");
  const test::ModemSim sim(program.Dir().Dir(), {"--silent"});
  ASSERT_TRUE(sim.Ready());
  test::ErrPipe stalled;
  test::Launch launch;
  launch.argv0 = program.Program();
  launch.cwd = program.Dir().Dir();
  launch.env = server->Env();
  launch.env.emplace_back("QT_LOGGING_RULES", "zv.line=true");
  launch.env.emplace_back("QT_MESSAGE_PATTERN", "[%{category}] %{message}");
  launch.env.emplace_back("ASAN_OPTIONS", "detect_leaks=0");  // the end comes from inside Qt
  if (c.stalledStderr) {
    ASSERT_TRUE(stalled.Ready());
    stalled.Fill();
    launch.errFd = stalled.WriteEnd();
  }
  bool lost = false;
  launch.whileRunning = [&](pid_t) {
    if (!lost && !sim.Received().empty()) {
      server->Crash();
      lost = true;
    }
  };
  const test::RunResult r = test::RunProcess(launch, 20s);
  ASSERT_FALSE(r.timedOut);
  ASSERT_TRUE(lost);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(test::Texts(sim.AwaitReceived(2, 2s)), (std::vector<std::string>{"ATE0", "ATH"}));
  const auto journal = test::JournalLines(program.Dir().Read("Protokoll.txt").value_or(""));
  // The exchange in progress never ends by itself: it is journalled as it stands first.
  ASSERT_GE(journal.size(), 3u);
  EXPECT_EQ(journal[journal.size() - 3].text, "INIT > COM1 \"ATE0\\r\"");
  EXPECT_EQ(journal[journal.size() - 2].text.rfind("INIT Ende abgebrochen nach ", 0), 0u)
      << journal[journal.size() - 2].text;
  EXPECT_EQ(journal.back().text, "ENDE Anzeige verloren; aufgelegt (ATH sofort gesendet)");
  if (c.stalledStderr) return;
  const char* const broke = c.server == Server::X11 ? "[default] The X11 connection broke"
                                                    : "[default] The Wayland connection broke";
  const std::size_t lostAt = r.err.find(broke);
  ASSERT_NE(lostAt, std::string::npos) << r.err;
  // The hang-up's trace after the loss is laid out as every other line.
  EXPECT_NE(r.err.find("\n[zv.line] sent \"ATH\\r\"\n", lostAt), std::string::npos) << r.err;
  std::size_t start = 0;
  for (std::size_t end; (end = r.err.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_EQ(r.err.compare(start, 1, "["), 0) << r.err.substr(start, end - start);
}

INSTANTIATE_TEST_SUITE_P(Displays, LostDisplayTest,
                         ::testing::Values(LostCase{Server::X11, false},
                                           LostCase{Server::Wayland, false},
                                           LostCase{Server::X11, true},
                                           LostCase{Server::Wayland, true}),
                         [](const ::testing::TestParamInfo<LostCase>& p) {
                           // The names show the case in the test's output: {Wayland, true} becomes
                           // Wayland_StalledStderr.
                           return std::string(p.param.server == Server::X11 ? "X11" : "Wayland") +
                                  (p.param.stalledStderr ? "_StalledStderr" : "");
                         });

TEST(LostDisplayOverNetworkTest, AModemBehindSer2netHangsUpBeforeTheProcessEnds) {
  test::XServer display;
  ASSERT_TRUE(display.Started()) << "the display server did not start";
  test::ProgramCopy program;
  program.Dir().Write("Dralvent.INI",
                      "[Allgemein]\r\nCom=1\r\nModemInit=ATE0\r\nWaitStart=20000\r\n");
  // The simulator's link is called "modem" here, which leaves the name COM1 free for the server's
  // address.
  const test::ModemSim sim(program.Dir().Dir(), {"--silent"}, "modem");
  test::Ser2net server(program.Dir().Dir(), program.Dir().Path("modem"));
  ASSERT_TRUE(sim.Ready());
  ASSERT_TRUE(server.Ready());
  // symlink() stores its target as plain text without looking it up, so a network address can
  // stand where a device path would.
  ASSERT_EQ(symlink(server.TelnetAddress().c_str(), program.Dir().Path("COM1").c_str()), 0);
  test::Launch launch;
  launch.argv0 = program.Program();
  launch.cwd = program.Dir().Dir();
  launch.env = display.Env();
  launch.env.emplace_back("ASAN_OPTIONS", "detect_leaks=0");
  bool lost = false;
  launch.whileRunning = [&](pid_t) {
    if (!lost && !sim.Received().empty()) {
      display.Crash();
      lost = true;
    }
  };
  const test::RunResult r = test::RunProcess(launch, 20s);
  ASSERT_FALSE(r.timedOut);
  ASSERT_TRUE(lost);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(test::Texts(sim.AwaitReceived(2, 2s)), (std::vector<std::string>{"ATE0", "ATH"}))
      << r.err;
}

}  // namespace
}  // namespace zv
