// A signal that ends the program during batch S hangs the modem up first, then ends the
// program by that signal.
#include <gtest/gtest.h>

#include <cstring>

#include "Program.h"
#include "support/ModemSim.h"

namespace zv {
namespace {

using Clock = std::chrono::steady_clock;

// Runs batch S against the modem simulator and sends the program a signal while it waits after a
// chosen line. The whileRunning callback watches what the simulator has received and records the
// moment of the signal in sent. Afterwards the test checks the ending signal, the time taken and
// the lines the modem got.
struct SignalCase {
  int signal;
  bool duringInit;  // else during the dial line's wait
};

class BatchSignalTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(BatchSignalTest, HangsUpAtOnceAndEndsByTheSignal) {
  const SignalCase c = GetParam();
  test::ProgramCopy program;
  // Both waits are long: only the signal ends them early.
  program.Dir().Write("Dralvent.INI", "[Allgemein]\r\nCom=1\r\nWaitModemInit=" +
                                          std::string(c.duringInit ? "20000" : "100") + "\r\n");
  const test::ModemSim sim(program.Dir().Dir(), {"--pause-ms", "0"});
  ASSERT_TRUE(sim.Ready());
  const std::string waitFor = c.duringInit ? "AT&FX3" : "ATDT12";
  Clock::time_point sent{};
  test::Launch launch;
  launch.argv0 = program.Program();
  launch.cwd = program.Dir().Dir();
  launch.args = {"-W20", "S", "12"};
  launch.whileRunning = [&](pid_t pid) {
    // A set time marks the signal as sent, so further calls of this callback do not send it again.
    if (sent != Clock::time_point{}) return;
    const auto got = sim.Received();
    // The awaited line must be the latest one, which places the signal in the wait that follows
    // it.
    if (!got.empty() && got.back().text == waitFor) {
      sent = Clock::now();
      kill(pid, c.signal);
    }
  };
  const test::RunResult r = test::RunProcess(launch, std::chrono::seconds(20));
  ASSERT_FALSE(r.timedOut);
  // Had the awaited line never come, sent would still be zero and the duration below would mean
  // nothing.
  ASSERT_NE(sent, Clock::time_point{});
  const double took = std::chrono::duration<double>(Clock::now() - sent).count();
  std::printf("%s: ended %.3f s after the signal\n", strsignal(c.signal), took);
  EXPECT_EQ(r.signal, c.signal) << "exit code " << r.exitCode << "\n" << r.err;
  // Far below the 20 s wait in progress, so a program that sat the wait out would fail here.
  EXPECT_LT(took, 3.5);
  std::vector<std::string> expected = {"AT&FX3", "ATDT12", "ATH"};
  if (c.duringInit) expected = {"AT&FX3", "ATH"};  // the dial line is left out
  EXPECT_EQ(test::Texts(sim.AwaitReceived(expected.size(), std::chrono::seconds(2))), expected);
}

INSTANTIATE_TEST_SUITE_P(Signals, BatchSignalTest,
                         ::testing::Values(SignalCase{SIGTERM, false}, SignalCase{SIGINT, false},
                                           SignalCase{SIGHUP, false}, SignalCase{SIGQUIT, false},
                                           SignalCase{SIGTERM, true}, SignalCase{SIGINT, true},
                                           SignalCase{SIGHUP, true}, SignalCase{SIGQUIT, true}),
                         [](const ::testing::TestParamInfo<SignalCase>& p) {
                           // sigabbrev_np leaves out the SIG prefix, so SIGTERM during the dial
                           // wait becomes TERM_Dial.
                           return std::string(sigabbrev_np(p.param.signal)) +
                                  (p.param.duringInit ? "_Init" : "_Dial");
                         });

}  // namespace
}  // namespace zv
