/*
 * Runs modemsim on a pseudo-terminal and checks it through the program's own component and POSIX
 * driver. Start launches the simulator, which puts a COM1 link in a temporary folder; the driver
 * is given the same folder, so port 1 leads to the simulator. Exchange opens and closes the port
 * around one line, so a setting that lasts from one Exchange to the next is held on the
 * simulator's side. The two directions are checked apart: the text that came back, and the lines
 * the simulator logged as received.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "Pump.h"
#include "comm/LineTrace.h"
#include "comm/PosixCommDriver.h"
#include "comm/ZelComm.h"
#include "profile/AtomicFile.h"
#include "support/CaseName.h"
#include "support/ModemSim.h"

namespace zv {
namespace {

using namespace std::chrono_literals;

class ModemSimTest : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> options) {
    sim = std::make_unique<test::ModemSim>(dir.path().toStdString(), options);
    // The link is usable only once this line is out, so no test may open the port earlier. A
    // failed ASSERT leaves Start alone, not the test that called it.
    ASSERT_TRUE(sim->WaitFor("modemsim: ready " + link + " -> /dev/pts/", 5s)) << sim->Output();
  }

  // One exchange as the program makes it: a fresh component, open, write, watch, close.
  std::string Exchange(std::string_view line, std::string_view until,
                       std::chrono::milliseconds most = 3s) {
    TZelComm comm(driver);
    comm.SetPort(1);
    std::string got;
    comm.SetOnReceive(test::CollectInto(got));
    if (!comm.Open()) return "open failed: " + comm.TakeLastError();
    comm.Write(line.data(), static_cast<std::uint16_t>(line.size()));
    // Bytes arrive only while events are pumped. When the time runs out this is no failure in
    // itself: whatever came so far is returned, and the caller's comparison decides.
    test::PumpUntil([&] { return got.find(until) != std::string::npos; }, most);
    // Taken before the close, so that it tells of the exchange itself. An error is appended in
    // brackets and so spoils an exact comparison while showing its text.
    const std::string error = comm.TakeLastError();
    comm.Close();
    return error.empty() ? got : got + "[" + error + "]";
  }

  // The order of the members matters: link and driver are built from dir, and sim, declared last,
  // is destroyed before the folder is removed.
  QTemporaryDir dir;
  std::string link = dir.path().toStdString() + "/COM1";
  PosixCommDriver driver{dir.path().toStdString()};
  std::unique_ptr<test::ModemSim> sim;
};

TEST_F(ModemSimTest, AnswersTheInitialisationWithEchoAndOk) {
  Start({});
  // The echo repeats the line with its own \r, and the answer stands between two \r\n pairs, hence
  // \r\r\n in the middle.
  EXPECT_EQ(Exchange("AT&FX3\r", "OK\r\n"), "AT&FX3\r\r\nOK\r\n");
  EXPECT_EQ(test::Texts(sim->AwaitReceived(1, 2s)), std::vector<std::string>{"AT&FX3"});
  EXPECT_EQ(sim->Stop(), 0);
  struct stat st {};
  // lstat looks at the link itself; stat would also fail on a link left behind whose terminal is
  // gone.
  EXPECT_NE(lstat(link.c_str(), &st), 0) << "the link goes when modemsim stops";
}

struct ExchangeCase {
  const char* line;
  const char* answer;
};

void PrintTo(const ExchangeCase& c, std::ostream* os) {
  *os << c.line;
}

// WithParamInterface rather than TestWithParam, because ModemSimTest already brings the
// ::testing::Test base.
class ModemSimCommandTest : public ModemSimTest,
                            public ::testing::WithParamInterface<ExchangeCase> {};

TEST_P(ModemSimCommandTest, AnswersLikeAHayesModem) {
  Start({"--pause-ms", "20", "--no-carrier-ms", "50"});
  const std::string line = std::string(GetParam().line) + "\r";
  const std::string want = line + "\r\n" + GetParam().answer + "\r\n";
  EXPECT_EQ(Exchange(line, std::string(GetParam().answer) + "\r\n"), want);
}

// A dial that ends in a semicolon gives OK, one without it NO CARRIER, and one with a letter such
// as X in the number ERROR.
INSTANTIATE_TEST_SUITE_P(
    Commands, ModemSimCommandTest,
    ::testing::Values(ExchangeCase{"AT", "OK"}, ExchangeCase{"at", "OK"}, ExchangeCase{"ATZ", "OK"},
                      ExchangeCase{"AT&F", "OK"}, ExchangeCase{"ATX4", "OK"},
                      ExchangeCase{"ATE1", "OK"}, ExchangeCase{"ATH", "OK"},
                      ExchangeCase{"ATH0", "OK"}, ExchangeCase{"AT&FX3E1", "OK"},
                      ExchangeCase{"ATS7=30", "OK"}, ExchangeCase{"ATDT**21*1234#;", "OK"},
                      ExchangeCase{"ATDP,,99;", "OK"}, ExchangeCase{"ATDT123", "NO CARRIER"},
                      ExchangeCase{"ATDT12X3;", "ERROR"}, ExchangeCase{"ATY", "ERROR"},
                      ExchangeCase{"AT&Q", "ERROR"}, ExchangeCase{"HELLO", "ERROR"},
                      ExchangeCase{"ATS7", "ERROR"}),
    [](const auto& p) { return test::CaseName(p.param.line); });

TEST_F(ModemSimTest, KeepsWorkingAcrossReopensAndTurnsEchoOff) {
  Start({"--pause-ms", "10"});
  // ATE0 is itself still echoed and ATE1 is not: the switch takes effect from the line after. Each
  // call reopens the port, so the echo setting has to outlast a close.
  EXPECT_EQ(Exchange("ATE0\r", "OK\r\n"), "ATE0\r\r\nOK\r\n");
  EXPECT_EQ(Exchange("ATDT,1;\r", "OK\r\n"), "\r\nOK\r\n");
  EXPECT_EQ(Exchange("ATE1\r", "OK\r\n"), "\r\nOK\r\n");
  EXPECT_EQ(Exchange("AT\r", "OK\r\n"), "AT\r\r\nOK\r\n");
  EXPECT_EQ(test::Texts(sim->AwaitReceived(4, 2s)),
            (std::vector<std::string>{"ATE0", "ATDT,1;", "ATE1", "AT"}));
}

TEST_F(ModemSimTest, ANewLineAbortsADial) {
  Start({"--pause-ms", "5000"});
  TZelComm comm(driver);
  comm.SetPort(1);
  std::string got;
  comm.SetOnReceive([&](TZelComm& sender, std::uint16_t count) {
    std::string bytes(count, '\0');
    sender.Read(bytes.data(), count);
    got += bytes;
  });
  ASSERT_TRUE(comm.Open());
  comm.Write("ATDT,,1;\r", 9);
  comm.Write("ATH\r", 4);
  test::PumpUntil([&] { return got.find("OK\r\n") != std::string::npos; }, 3s);
  // Both lines are echoed but a single OK comes. With pauses of 5 s it cannot be the dial's within
  // the 3 s waited, so it answers ATH.
  EXPECT_EQ(got, "ATDT,,1;\rATH\r\r\nOK\r\n");
}

TEST_F(ModemSimTest, OkTextAndDelayAndFloodAndGarbage) {
  Start({"--ok-text", "ok", "--delay-ms", "50", "--flood", "150"});
  EXPECT_EQ(Exchange("AT\r", "ok\r\n"), "AT\r" + std::string(150, 'x') + "\r\nok\r\n");
  // Start builds the new simulator before the assignment destroys the old one, so the old one is
  // stopped first and the two never share the link.
  sim->Stop();
  Start({"--garbage"});
  const std::string got = Exchange("AT\r", "\r\nOK\r\n");
  // 3 bytes of echo and 6 of answer; more than 9 in all means that at least one byte of garbage
  // lies between them.
  ASSERT_GT(got.size(), 3u + 6u);
  EXPECT_EQ(got.substr(0, 3), "AT\r");
  EXPECT_EQ(got.substr(got.size() - 6), "\r\nOK\r\n");
  EXPECT_EQ(got.substr(3, got.size() - 9).find_first_of("\r\n"), std::string::npos);
}

// The log shows a line's bytes as the program's line trace does, so the two read side
// by side: control bytes, quotes, backslashes and bytes from 0x7F escaped.
TEST_F(ModemSimTest, LogsBytesEscapedAsTheLineTrace) {
  Start({});
  const std::string line = "AT\x1B[2J\"\\\xE4\x01\t";
  EXPECT_EQ(Exchange(line + "\r", "ERROR\r\n"), line + "\r\r\nERROR\r\n");
  const auto got = test::Texts(sim->AwaitReceived(1, 2s));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], R"(AT\x1B[2J\"\\\xE4\x01\t)");
  EXPECT_EQ(trace::Quoted(line), "\"" + got[0] + "\"");
}

TEST_F(ModemSimTest, SilentNeverAnswers) {
  Start({"--silent"});
  // Not even the echo comes, so the wait lasts its full 300 ms; the log below shows that the line
  // did arrive.
  EXPECT_EQ(Exchange("AT\r", "OK", 300ms), "");
  EXPECT_EQ(test::Texts(sim->AwaitReceived(1, 2s)), std::vector<std::string>{"AT"});
}

TEST_F(ModemSimTest, HangingUpLikeAPulledAdapterGivesErrorsNotAHang) {
  Start({"--hangup-after", "1"});
  // A descriptor of the terminal's slave keeps its number from going to another test
  // running beside this one, whose terminal the reopen below would otherwise find.
  const UniqueFd holder(::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(holder.Valid());
  TZelComm comm(driver);
  comm.SetPort(1);
  int reports = 0;
  comm.SetOnReceive([&](TZelComm&, std::uint16_t) { ++reports; });
  ASSERT_TRUE(comm.Open());
  comm.Write("AT\r", 3);
  // The simulator has to end by itself after the one line; nothing here stops it.
  ASSERT_TRUE(sim->Exited(3s));
  EXPECT_EQ(sim->Status(), 0);
  test::PumpUntil([] { return false; }, 100ms);
  comm.Write("ATH\r", 4);
  EXPECT_EQ(comm.TakeLastError(), "I/O error during communication with parallel device.");
  comm.Close();
  EXPECT_FALSE(comm.Open());
  EXPECT_EQ(comm.TakeLastError(), "Device identifier is invalid or unsupported");
}

// Whether the terminal behind the link has its exclusive flag set; root may open it
// all the same.
bool Exclusive(const std::string& link) {
  const UniqueFd fd(::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  int exclusive = -1;
  // A failed open or query counts as locked, so a false result always means that the flag was read
  // and found clear.
  if (!fd.Valid() || ioctl(fd.Get(), TIOCGEXCL, &exclusive) != 0) return true;
  return exclusive != 0;
}

// A process that takes the port exclusively, as the program's driver does, and is killed
// (kill -9) before it can hand the port back.
void TakeExclusivelyAndDie(const std::string& link) {
  const pid_t child = fork();
  if (child == 0) {
    const int fd = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) ioctl(fd, TIOCEXCL);
    // SIGKILL cannot be caught, so the child runs no destructor or exit handler of the test
    // program it was forked from. Should the kill fail, _exit makes WIFSIGNALED false in the
    // parent.
    kill(getpid(), SIGKILL);
    _exit(1);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  // Once the child is reaped its descriptors are closed, so the caller may count on its close
  // having happened.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
}

TEST_F(ModemSimTest, DropsTheExclusiveFlagOfAKilledProgramAtItsLastClose) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root: only root may open a port taken exclusively to look";
  Start({});
  // While a process holds the port exclusively, another's close leaves the flag.
  UniqueFd held(::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(held.Valid());
  ASSERT_EQ(ioctl(held.Get(), TIOCEXCL), 0);
  TakeExclusivelyAndDie(link);
  // Time for the simulator to clear the flag by mistake, before the check that it is still set.
  test::PumpUntil([] { return false; }, 300ms);
  EXPECT_TRUE(Exclusive(link));
  // Cleared by hand, so that a flag seen further down can only come from the second killed
  // process.
  ASSERT_EQ(ioctl(held.Get(), TIOCNXCL), 0);
  // Once the killed process is the last to close it, nothing may keep the port locked.
  held.Close();
  TakeExclusivelyAndDie(link);
  // The flag goes some time after the close, so it is polled every 20 ms for at most 5 s.
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (Exclusive(link) && std::chrono::steady_clock::now() < end)
    test::PumpUntil([] { return false; }, 20ms);
  EXPECT_FALSE(Exclusive(link)) << "the port stays locked after the killed process";
  EXPECT_EQ(Exchange("AT\r", "OK"), "AT\r\r\nOK\r\n");
}

}  // namespace
}  // namespace zv
