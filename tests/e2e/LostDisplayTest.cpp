// A display that goes away during a run: Qt ends the process at once (exit code 1), but
// the modem hangs up before. With an X server of the test's own (Xvfb).
#include <gtest/gtest.h>

#include "Program.h"
#include "VirtualDisplay.h"
#include "support/ModemSim.h"

namespace zv {
namespace {

TEST(LostDisplayTest, TheModemInitialisationHangsUpBeforeTheProcessEnds) {
  test::VirtualDisplay display;
  if (display.Name().empty()) GTEST_SKIP() << "no Xvfb";
  test::ProgramCopy program;
  // The initialisation waits long for an answer that never comes.
  program.Dir().Write("Dralvent.INI",
                      "[Allgemein]\r\nCom=1\r\nModemInit=ATE0\r\nWaitStart=20000\r\n");
  const test::ModemSim sim(program.Dir().Dir(), {"--silent"});
  ASSERT_TRUE(sim.Ready());
  test::Launch launch;
  launch.argv0 = program.Program();
  launch.cwd = program.Dir().Dir();
  launch.env = {{"QT_QPA_PLATFORM", "xcb"},
                {"DISPLAY", display.Name()},
                {"ASAN_OPTIONS", "detect_leaks=0"}};  // the end comes from inside Qt
  bool lost = false;
  launch.whileRunning = [&](pid_t) {
    if (!lost && !sim.Received().empty()) {
      display.Stop();
      lost = true;
    }
  };
  const test::RunResult r = test::RunProcess(launch, std::chrono::seconds(15));
  ASSERT_FALSE(r.timedOut);
  ASSERT_TRUE(lost);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("The X11 connection broke"), std::string::npos) << r.err;
  EXPECT_EQ(test::Texts(sim.AwaitReceived(2, std::chrono::seconds(2))),
            (std::vector<std::string>{"ATE0", "ATH"}));
}

}  // namespace
}  // namespace zv
