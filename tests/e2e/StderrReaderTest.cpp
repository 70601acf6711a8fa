// A reader of the trace that goes away early or stalls never stops a run: batch S with
// the line trace on, its standard error a pipe of the test's own.
#include <gtest/gtest.h>

#include <cstring>

#include "ErrPipe.h"
#include "Program.h"
#include "support/ModemSim.h"

namespace zv {
namespace {

using namespace std::chrono_literals;

class StderrReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The dial line's wait is long enough for the reader to act while it runs.
    program.Dir().Write("Dralvent.INI",
                        "[Allgemein]\r\nCom=1\r\nWaitModemInit=100\r\nWaitNumber=0\r\n");
    ASSERT_TRUE(sim.Ready());
    ASSERT_TRUE(err.Ready());
    launch.argv0 = program.Program();
    launch.cwd = program.Dir().Dir();
    launch.args = {"-W1", "S", "12"};
    launch.env = {{"QT_LOGGING_RULES", "zv.line=true"}};
    launch.errFd = err.WriteEnd();
  }

  // The port is free again: a second run, untraced, sends everything.
  void ExpectPortReleased() {
    const std::size_t before = sim.Received().size();
    test::Launch again;
    again.argv0 = program.Program();
    again.cwd = program.Dir().Dir();
    again.args = {"-W1", "S", "34"};
    const test::RunResult r = test::RunProcess(again, 20s);
    EXPECT_EQ(r.exitCode, 0) << "signal " << r.signal << "\n" << r.err;
    EXPECT_EQ(r.err.find("COM1"), std::string::npos) << r.err;
    const auto got = test::Texts(sim.AwaitReceived(before + 3, 2s));
    ASSERT_EQ(got.size(), before + 3);
    EXPECT_EQ(std::vector<std::string>(got.begin() + static_cast<long>(before), got.end()),
              (std::vector<std::string>{"AT&FX3", "ATDT34", "ATH"}));
  }

  test::ProgramCopy program;
  const test::ModemSim sim{program.Dir().Dir(), {"--pause-ms", "0"}};
  test::ErrPipe err;
  test::Launch launch;
};

TEST_F(StderrReaderTest, AReaderThatGoesAwayEarlyLeavesTheRunWhole) {
  // The reader goes once the dial line is traced, as head -n 8 would.
  std::string read;
  bool gone = false;
  launch.whileRunning = [&](pid_t) {
    if (gone) return;
    read += err.ReadAvailable();
    if (read.find("sent \"ATDT12\\r\"\n") == std::string::npos) return;
    err.CloseReadEnd();
    gone = true;
  };
  const test::RunResult r = test::RunProcess(launch, 20s);
  ASSERT_FALSE(r.timedOut);
  ASSERT_TRUE(gone) << read;
  EXPECT_EQ(r.signal, 0) << strsignal(r.signal);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(test::Texts(sim.AwaitReceived(3, 2s)),
            (std::vector<std::string>{"AT&FX3", "ATDT12", "ATH"}));
  ExpectPortReleased();
}

TEST_F(StderrReaderTest, AStalledReaderHoldsUpNeitherTheRunNorASignalsHangUp) {
  err.Fill();
  bool signalled = false;
  launch.whileRunning = [&](pid_t pid) {
    const auto got = sim.Received();
    if (!signalled && !got.empty() && got.back().text == "ATDT12") {
      kill(pid, SIGTERM);
      signalled = true;
    }
  };
  const test::RunResult r = test::RunProcess(launch, 20s);
  ASSERT_FALSE(r.timedOut) << "held up by standard error";
  ASSERT_TRUE(signalled);
  EXPECT_EQ(r.signal, SIGTERM);
  EXPECT_EQ(test::Texts(sim.AwaitReceived(3, 2s)),
            (std::vector<std::string>{"AT&FX3", "ATDT12", "ATH"}));
  ExpectPortReleased();
}

TEST_F(StderrReaderTest, AStalledReaderGetsTheTraceWhenItReadsAgain) {
  const std::size_t filled = err.Fill();
  // The end of the run waits for the reader; the reader reads once the modem has hung up.
  std::string read;
  launch.whileRunning = [&](pid_t) {
    if (sim.Received().size() >= 3) read += err.ReadAvailable();
  };
  const test::RunResult r = test::RunProcess(launch, 20s);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(test::Texts(sim.Received()), (std::vector<std::string>{"AT&FX3", "ATDT12", "ATH"}));
  err.CloseWriteEnd();
  read += err.ReadAll(5s);
  ASSERT_GE(read.size(), filled);
  EXPECT_EQ(read.find_first_not_of('.'), filled);
  const std::string trace = read.substr(filled);
  EXPECT_NE(trace.find("zv.line: sent \"ATDT12\\r\"\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("zv.line: sent \"ATH\\r\"\n"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("dropped"), std::string::npos) << trace;
}

}  // namespace
}  // namespace zv
