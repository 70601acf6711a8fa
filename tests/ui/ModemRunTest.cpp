// Runs of the main window over the real serial driver against modemsim, with the faults
// a line can have; a megabyte flood from a terminal of the test's own; the transmit queue
// that never drains against the fake driver.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "LinkedPty.h"
#include "comm/PosixCommDriver.h"
#include "comm/ZelComm.h"
#include "core/Shared.h"
#include "desktop/QtText.h"
#include "profile/AtomicFile.h"
#include "support/FakeCommDriver.h"
#include "support/ModemSim.h"
#include "support/TempDir.h"
#include "support/TraceCapture.h"
#include "support/WindowStart.h"
#include "ui/Mainf.h"
#include "ui/StatusLine.h"

namespace zv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What the window showed at a moment.
struct Displays {
  std::string sent;
  std::string response;
};

// The real driver, reporting each write and read before it happens, so that a test sees
// the displays between any two bytes.
class WatchedDriver : public PosixCommDriver {
 public:
  using PosixCommDriver::PosixCommDriver;

  std::function<void()> beforeWrite;
  std::function<void()> beforeRead;
  int openFailures = 0;
  int writes = 0;
  long bytesRead = 0;

  std::int16_t OpenComm(std::string_view name, std::uint16_t inQueue,
                        std::uint16_t outQueue) override {
    const std::int16_t id = PosixCommDriver::OpenComm(name, inQueue, outQueue);
    if (id < 0) ++openFailures;
    return id;
  }
  int WriteComm(std::int16_t id, const void* buffer, std::uint16_t count) override {
    if (beforeWrite) beforeWrite();
    ++writes;
    return PosixCommDriver::WriteComm(id, buffer, count);
  }
  int ReadComm(std::int16_t id, void* buffer, std::uint16_t count) override {
    if (beforeRead) beforeRead();
    const int n = PosixCommDriver::ReadComm(id, buffer, count);
    if (n > 0) bytesRead += n;
    return n;
  }
};

// A modem whose transmit queue stays full for the stuckOpen-th port opened and is empty
// for every other.
class StuckQueueDriver : public FakeCommDriver {
 public:
  int stuckOpen = 0;
  int opens = 0;
  std::function<void()> beforeWrite;

  std::int16_t OpenComm(std::string_view name, std::uint16_t inQueue,
                        std::uint16_t outQueue) override {
    ++opens;
    outQueues = {static_cast<std::uint16_t>(opens == stuckOpen ? 2048 : 0)};
    return FakeCommDriver::OpenComm(name, inQueue, outQueue);
  }
  int WriteComm(std::int16_t id, const void* buffer, std::uint16_t count) override {
    if (beforeWrite) beforeWrite();
    return FakeCommDriver::WriteComm(id, buffer, count);
  }
};

// The modem initialisation "ATE0" switches the echo off and has a budget of 1100 ms; the
// one function dials "ATDT1,2;" with a budget of 1050 ms plus WaitComma. The journal is on
// where asked for.
std::string Profile(int waitComma, bool journal = false) {
  return "[Allgemein]\r\nName=Linie\r\nCom=1\r\nModemInit=ATE0\r\nDialSuffix=;\r\n"
         "WaitStart=0\r\nWaitNumber=25\r\nWaitComma=" +
         std::to_string(waitComma) + (journal ? "\r\nProtokoll=1" : "") +
         "\r\n[Funktionen]\r\nRuf=1,2\r\n";
}
constexpr int Budget(int waitComma) {
  return 1050 + waitComma;
}

const char* const kInitLine = "ATE0\r";
const char* const kDialLine = "ATDT1,2;\r";

long RssKb() {
  std::ifstream in("/proc/self/status");
  std::string key;
  long value = 0;
  while (in >> key) {
    if (key == "VmRSS:") {
      in >> value;
      return value;
    }
    in.ignore(1 << 12, '\n');
  }
  return -1;
}

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

long MsSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

class ModemRunTest : public test::WindowTest {
 protected:
  // A fresh start of the program beside the profile, its COM1 a modemsim with the options.
  bool StartWithModem(const std::vector<std::string>& options, int waitComma) {
    sim = test::PromptModem(dir.Dir(), options);
    if (!sim->Ready()) return false;
    auto real = std::make_unique<WatchedDriver>(dir.Dir());
    watched = real.get();
    Start(std::move(real), waitComma);
    return true;
  }

  void Start(std::unique_ptr<CommDriver> commDriver, int waitComma, bool journal = false) {
    UseDriver(std::move(commDriver));
    dir.Write("Dralvent.INI", Profile(waitComma, journal));
    StartWindow(dir.Dir());
  }

  Displays Shown() const {
    return {FromQ(form->sendLbl->text()), FromQ(form->responseLbl->text())};
  }

  // Runs the selected function by a click; its duration in milliseconds.
  long Run() {
    const auto start = Clock::now();
    QTest::mouseClick(form->SetBtn, Qt::LeftButton);
    return MsSince(start);
  }

  // Why each traced wait ended, in order.
  static std::vector<std::string> WaitEnds() {
    std::vector<std::string> ends;
    const std::regex pattern("wait ended: (.*) after -?[0-9]+ ms");
    for (const std::string& line : test::TraceCapture::Lines()) {
      std::smatch m;
      if (std::regex_match(line, m, pattern)) ends.push_back(m[1]);
    }
    return ends;
  }

  void ExpectIdle() const {
    EXPECT_FALSE(form->Busy);
    EXPECT_EQ(FromQ(form->SetBtn->text()), "&Einstellen");
  }

  test::TempDir dir;
  std::unique_ptr<test::ModemSim> sim;
  WatchedDriver* watched = nullptr;
};

TEST_F(ModemRunTest, NormalRunDialsEndsOnOkAndHangsUp) {
  // The answers come late enough to miss the hang-up's single pass.
  ASSERT_TRUE(StartWithModem({"--delay-ms", "200"}, 3000));
  EXPECT_EQ(FromQ(form->windowTitle()), "ZI-Virizadered - Linie");
  EXPECT_EQ(Shown().sent, kInitLine);
  EXPECT_EQ(Shown().response, "OK");
  std::vector<Displays> atWrite;
  watched->beforeWrite = [&] { atWrite.push_back(Shown()); };

  const test::TraceCapture trace(true);
  const long took = Run();
  EXPECT_EQ(WaitEnds(), (std::vector<std::string>{"OK", "hang-up"}));
  std::printf("normal run: %ld ms (dial budget %d)\n", took, Budget(3000));
  EXPECT_LT(took, Budget(3000));  // the "OK" ended the dial wait

  // The hang-up is written while the dial exchange's answer is still shown.
  ASSERT_EQ(atWrite.size(), 2u);
  EXPECT_EQ(atWrite[0].sent, kDialLine);
  EXPECT_EQ(atWrite[1].sent, "ATH\r");
  EXPECT_EQ(atWrite[1].response, "OK");
  // The hang-up clears the answer and its own "OK" comes after its single pass.
  EXPECT_EQ(Shown().sent, "ATH\r");
  EXPECT_EQ(Shown().response, "");
  EXPECT_EQ(form->ReceiveLine.str(), "");
  ExpectIdle();
  EXPECT_TRUE(CancelRequested);
  EXPECT_EQ(test::Texts(sim->AwaitReceived(3, 2s)),
            (std::vector<std::string>{"ATE0", "ATDT1,2;", "ATH"}));
}

enum class Press { Click, Escape };

class CancelTest : public ModemRunTest, public ::testing::WithParamInterface<Press> {};

TEST_P(CancelTest, PressDuringTheDialWaitHangsUpAtOnce) {
  constexpr int kComma = 20000;
  ASSERT_TRUE(StartWithModem({"--silent"}, kComma));
  if (GetParam() == Press::Escape) {
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }
  bool busyAtPress = false;
  int pressedAt = 0;
  QTimer::singleShot(300, form.get(), [&] {
    busyAtPress = form->Busy;
    pressedAt = test::LocalMsOfDay();
    if (GetParam() == Press::Click)
      QTest::mouseClick(form->SetBtn, Qt::LeftButton);
    else
      QTest::keyClick(form.get(), Qt::Key_Escape);
  });
  const test::TraceCapture trace(true);
  const long took = Run();
  EXPECT_EQ(WaitEnds(), (std::vector<std::string>{"cancel", "hang-up"}));
  EXPECT_TRUE(busyAtPress);
  EXPECT_LT(took, Budget(kComma) / 2);
  ExpectIdle();
  const auto got = sim->AwaitReceived(3, 2s);
  ASSERT_EQ(test::Texts(got), (std::vector<std::string>{"ATE0", "ATDT1,2;", "ATH"}));
  std::printf("run %ld ms of a %d ms budget; press to ATH at the modem: %d ms\n", took,
              Budget(kComma), got[2].ms - pressedAt);
  EXPECT_GE(got[2].ms, pressedAt);
}

INSTANTIATE_TEST_SUITE_P(Presses, CancelTest, ::testing::Values(Press::Click, Press::Escape),
                         [](const auto& p) {
                           return p.param == Press::Click ? "Click" : "Escape";
                         });

TEST_F(ModemRunTest, SilentModemWaitsTheWholeBudget) {
  constexpr int kComma = 1500;
  ASSERT_TRUE(StartWithModem({"--silent"}, kComma));
  EXPECT_EQ(Shown().response, "");  // the initialisation's write cleared it, nothing came
  const long took = Run();
  const auto got = sim->AwaitReceived(3, 2s);
  ASSERT_EQ(test::Texts(got), (std::vector<std::string>{"ATE0", "ATDT1,2;", "ATH"}));
  std::printf("silent run: %ld ms, dial to ATH at the modem %d ms (budget %d)\n", took,
              got[2].ms - got[1].ms, Budget(kComma));
  EXPECT_GE(took, Budget(kComma));
  EXPECT_EQ(Shown().response, "");
  ExpectIdle();
}

struct OkCase {
  const char* name;
  const char* answer;
  bool endsTheWait;
};

void PrintTo(const OkCase& c, std::ostream* os) {
  *os << c.name;
}

class OkTextTest : public ModemRunTest, public ::testing::WithParamInterface<OkCase> {};

TEST_P(OkTextTest, OnlyTheExactOkEndsTheWait) {
  constexpr int kComma = 1500;
  ASSERT_TRUE(StartWithModem({"--ok-text", GetParam().answer}, kComma));
  std::vector<Displays> atWrite;
  watched->beforeWrite = [&] { atWrite.push_back(Shown()); };
  const long took = Run();
  std::printf("answer \"%s\": run %ld ms (budget %d)\n", GetParam().answer, took, Budget(kComma));
  ASSERT_EQ(atWrite.size(), 2u);
  EXPECT_EQ(atWrite[1].response, GetParam().answer);  // seen, and only then tested
  if (GetParam().endsTheWait) {
    EXPECT_LT(took, Budget(kComma));
  } else {
    EXPECT_GE(took, Budget(kComma));
  }
  ExpectIdle();
}

INSTANTIATE_TEST_SUITE_P(Answers, OkTextTest,
                         ::testing::Values(OkCase{"Exact", "OK", true},
                                           OkCase{"Lower", "ok", false},
                                           OkCase{"TrailingBlank", "OK ", false}),
                         [](const auto& p) { return std::string(p.param.name); });

struct NoiseCase {
  const char* name;
  std::vector<std::string> options;
  bool fillsTheLine;  // more than 100 characters come without a carriage return
  bool okArrives;     // the "OK" behind the noise always reaches the program
};

void PrintTo(const NoiseCase& c, std::ostream* os) {
  *os << c.name;
}

class NoiseTest : public ModemRunTest, public ::testing::WithParamInterface<NoiseCase> {};

TEST_P(NoiseTest, DisplaysStayWithinTheirLimitAndMemoryStaysFlat) {
  ASSERT_TRUE(StartWithModem(GetParam().options, 2000));
  const long rssBefore = RssKb();
  std::size_t longestResponse = 0;
  std::size_t longestLine = 0;
  auto look = [&] {
    longestResponse = std::max(longestResponse, FromQ(form->responseLbl->text()).size());
    longestLine = std::max(longestLine, form->ReceiveLine.str().size());
  };
  // Between any two bytes read, and on a timer besides.
  watched->beforeRead = look;
  std::vector<Displays> atWrite;
  watched->beforeWrite = [&] { atWrite.push_back(Shown()); };
  QTimer sampler;
  QObject::connect(&sampler, &QTimer::timeout, look);
  sampler.start(5);
  look();
  const long took = Run();
  look();
  sampler.stop();
  const long rssAfter = RssKb();
  std::printf(
      "%s: %ld bytes read, run %ld ms, longest response %zu, longest line %zu, "
      "VmRSS %ld kB -> %ld kB (%+ld kB)\n",
      GetParam().name, watched->bytesRead, took, longestResponse, longestLine, rssBefore, rssAfter,
      rssAfter - rssBefore);
  EXPECT_LE(longestResponse, 100u);
  EXPECT_LE(longestLine, 100u);
  if (GetParam().fillsTheLine) {
    EXPECT_EQ(longestLine, 100u);
  }
  ASSERT_EQ(atWrite.size(), 2u);
  if (GetParam().okArrives) {
    EXPECT_EQ(atWrite[1].response, "OK");
  }
  EXPECT_GT(watched->bytesRead, 0);
  EXPECT_LT(rssAfter - rssBefore, 50 * 1024);
  ExpectIdle();
  EXPECT_EQ(test::Texts(sim->AwaitReceived(3, 2s)),
            (std::vector<std::string>{"ATE0", "ATDT1,2;", "ATH"}));
}

INSTANTIATE_TEST_SUITE_P(
    Noise, NoiseTest,
    ::testing::Values(NoiseCase{"Flood", {"--flood", "1000000", "--delay-ms", "500"}, true, false},
                      NoiseCase{"Garbage", {"--garbage"}, false, true}),
    [](const auto& p) { return std::string(p.param.name); });

// A terminal of the test's own in place of the modem: after the dial line it sends its
// bytes and then "OK" as fast as the program reads them, with nothing lost, so that
// every byte of the flood passes through the window's receive handler.
class FloodingModem {
 public:
  FloodingModem(const std::string& link, std::size_t bytes, char byte = 'x')
      : out_(std::string(bytes, byte) + "\r\nOK\r\n"), pty_(link), master_(pty_.Master()) {
    if (pty_.Ready()) thread_ = std::thread([this] { Serve(); });
  }
  ~FloodingModem() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  FloodingModem(const FloodingModem&) = delete;
  FloodingModem& operator=(const FloodingModem&) = delete;

  bool Ready() const { return pty_.Ready(); }
  std::size_t Sent() const { return sent_; }

 private:
  void Serve() {
    std::string line;
    bool flooding = false;
    while (!stop_) {
      const bool more = flooding && sent_ < out_.size();
      pollfd p{master_, static_cast<short>(POLLIN | (more ? POLLOUT : 0)), 0};
      if (poll(&p, 1, 10) <= 0) continue;
      if (p.revents & POLLIN) {
        char buf[256];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        for (ssize_t i = 0; i < n; ++i) {
          if (buf[i] != '\r') {
            line += buf[i];
          } else {
            if (line.starts_with("ATD")) flooding = true;
            line.clear();
          }
        }
      }
      if (more && (p.revents & POLLOUT)) {
        const ssize_t w = ::write(master_, out_.data() + sent_, out_.size() - sent_);
        if (w > 0) sent_ += static_cast<std::size_t>(w);
      }
    }
  }

  const std::string out_;
  LinkedPty pty_;
  int master_;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> sent_{0};
  std::thread thread_;
};

TEST_F(ModemRunTest, MegabyteWithoutCarriageReturnIsReadInFullWithinTheLimits) {
  constexpr std::size_t kFlood = 1000000;
  constexpr int kComma = 120000;  // a bound only: the "OK" after the flood ends the wait
  FloodingModem modem(dir.Path("COM1"), kFlood);
  ASSERT_TRUE(modem.Ready());
  auto real = std::make_unique<WatchedDriver>(dir.Dir());
  watched = real.get();
  Start(std::move(real), kComma);
  std::size_t longestResponse = 0;
  std::size_t longestLine = 0;
  watched->beforeRead = [&] {
    longestResponse = std::max(longestResponse, FromQ(form->responseLbl->text()).size());
    longestLine = std::max(longestLine, form->ReceiveLine.str().size());
  };
  const long rssBefore = RssKb();
  const long took = Run();
  const long rssAfter = RssKb();
  std::printf(
      "megabyte: %zu bytes sent, %ld read in %ld ms, longest response %zu, longest "
      "line %zu, VmRSS %ld kB -> %ld kB (%+ld kB)\n",
      modem.Sent(), watched->bytesRead, took, longestResponse, longestLine, rssBefore, rssAfter,
      rssAfter - rssBefore);
  EXPECT_EQ(watched->bytesRead, static_cast<long>(kFlood + 6));
  EXPECT_LT(took, Budget(kComma));
  EXPECT_EQ(longestResponse, 100u);  // the carriage return after the flood showed 100 of it
  EXPECT_EQ(longestLine, 100u);
  EXPECT_LT(rssAfter - rssBefore, 50 * 1024);
  ExpectIdle();
}

// A million carriage returns after the dial line: empty lines cost no memory and one line
// of the journal, however many come; the "OK" behind them still ends the wait.
TEST_F(ModemRunTest, AMillionCarriageReturnsCostNeitherMemoryNorJournal) {
  constexpr std::size_t kFlood = 1000000;
  constexpr int kComma = 120000;  // a bound only: the "OK" after the flood ends the wait
  FloodingModem modem(dir.Path("COM1"), kFlood, '\r');
  ASSERT_TRUE(modem.Ready());
  auto real = std::make_unique<WatchedDriver>(dir.Dir());
  watched = real.get();
  Start(std::move(real), kComma, true);
  const long rssBefore = RssKb();
  const long took = Run();
  const long rssAfter = RssKb();
  const std::string journal = dir.Read("Protokoll.txt").value_or("");
  std::printf(
      "a million CRs: %ld read in %ld ms, VmRSS %ld kB -> %ld kB (%+ld kB), journal %zu "
      "bytes\n",
      watched->bytesRead, took, rssBefore, rssAfter, rssAfter - rssBefore, journal.size());
  EXPECT_EQ(watched->bytesRead, static_cast<long>(kFlood + 6));
  EXPECT_LT(took, Budget(kComma));
  EXPECT_EQ(Shown().response, "");  // the hang-up's
  EXPECT_LT(rssAfter - rssBefore, 50 * 1024);
  EXPECT_LT(journal.size(), 4096u) << journal.substr(0, 2000);
  EXPECT_NE(journal.find(" WAHL < \"\" (1000001 leere Zeilen)\n"), std::string::npos)
      << journal.substr(0, 2000);
  EXPECT_NE(journal.find(" WAHL < \"OK\"\n"), std::string::npos) << journal.substr(0, 2000);
  EXPECT_NE(journal.find(" WAHL Ende OK nach "), std::string::npos) << journal.substr(0, 2000);
  ExpectIdle();
}

// Nothing can come from a device that went away: the wait ends at once and says so, and
// the hang-up is still tried and its failure said.
TEST_F(ModemRunTest, DeviceVanishingInTheWaitEndsItAtOnceAndNeitherCrashesNorSpins) {
  constexpr int kComma = 1500;
  ASSERT_TRUE(StartWithModem({"--silent", "--hangup-after", "2"}, kComma));
  // The terminal's name goes with the simulator, but its number stays taken while this
  // descriptor is open: no other test's new terminal can bring COM1's link back to life.
  const UniqueFd keepNumber(::open(sim->Link().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_TRUE(keepNumber.Valid());
  const double cpuBefore = CpuSeconds();
  const long took = Run();
  const double cpu = CpuSeconds() - cpuBefore;
  std::printf("vanished device: run %ld ms (budget %d), CPU %.3f s (%.1f %% of the wall time)\n",
              took, Budget(kComma), cpu, 100.0 * cpu / (static_cast<double>(took) / 1000.0));
  EXPECT_TRUE(sim->Exited(2s));
  const auto log = sim->Log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().text, "hang-up");
  EXPECT_EQ(test::Texts(sim->Received()), (std::vector<std::string>{"ATE0", "ATDT1,2;"}));
  EXPECT_LT(took, Budget(kComma));
  EXPECT_LT(cpu, 0.5);
  // The hang-up could not open the port: it showed and wrote nothing.
  EXPECT_EQ(watched->openFailures, 1);
  EXPECT_EQ(Shown().sent, kDialLine);
  EXPECT_EQ(Shown().response, "");
  ExpectIdle();
  const std::string status = form->statusBar->currentMessage().toStdString();
  EXPECT_EQ(status.find("Gesendet: ATDT1,2; \u2013 COM1: Ger\u00E4t w\u00E4hrend des Wartens "
                        "getrennt nach "),
            0u)
      << status;
  EXPECT_NE(status.find("; Auflegen nicht gesendet: COM1 l\u00E4sst sich nicht \u00F6ffnen"),
            std::string::npos)
      << status;

  // The next run fails to open, quietly and at once.
  const Displays before = Shown();
  const int writes = watched->writes;
  const auto start = Clock::now();
  EXPECT_NO_THROW(form->SetBtnClick());
  const long next = MsSince(start);
  std::printf("next run: %ld ms\n", next);
  EXPECT_LT(next, Budget(kComma));
  EXPECT_EQ(watched->openFailures, 3);
  EXPECT_EQ(watched->writes, writes);
  EXPECT_EQ(Shown().sent, before.sent);
  EXPECT_EQ(Shown().response, before.response);
  ExpectIdle();
}

// An open descriptor of the terminal with an exclusive lock, as another program holds it.
class HeldPort {
 public:
  explicit HeldPort(const std::string& path)
      : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
    locked_ = fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  ~HeldPort() {
    if (fd_ >= 0) ::close(fd_);
  }
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;
  bool Locked() const { return locked_; }

 private:
  int fd_;
  bool locked_ = false;
};

TEST_F(ModemRunTest, PortHeldByAnotherProgramSendsNothingAndTheRunCompletes) {
  constexpr int kComma = 1500;
  ASSERT_TRUE(StartWithModem({}, kComma));
  const Displays before = Shown();
  EXPECT_EQ(before.sent, kInitLine);
  EXPECT_EQ(before.response, "OK");
  HeldPort held(sim->Link());
  ASSERT_TRUE(held.Locked());
  const int writes = watched->writes;
  const auto start = Clock::now();
  EXPECT_NO_THROW(form->SetBtnClick());
  const long took = MsSince(start);
  std::printf("run on a held port: %ld ms\n", took);
  EXPECT_LT(took, Budget(kComma));
  EXPECT_EQ(watched->openFailures, 2);  // the dial and the hang-up
  EXPECT_EQ(watched->writes, writes);
  EXPECT_EQ(Shown().sent, before.sent);
  EXPECT_EQ(Shown().response, before.response);
  ExpectIdle();
  // Whatever was sent would be in the log by now.
  QTest::qWait(200);
  EXPECT_EQ(test::Texts(sim->Received()), (std::vector<std::string>{"ATE0"}));
}

TEST_F(ModemRunTest, TransmitQueueThatNeverDrainsGivesUpAndTheWindowStaysUsable) {
  auto fake = std::make_unique<StuckQueueDriver>();
  StuckQueueDriver& stuck = *fake;
  Start(std::move(fake), 0);
  stuck.written.clear();
  stuck.stuckOpen = stuck.opens + 1;  // the dial exchange's port
  std::vector<Displays> atWrite;
  stuck.beforeWrite = [&] { atWrite.push_back(Shown()); };
  // The window handles a press while Write waits for room: it asks for the cancel.
  bool busyAtPress = false;
  QTimer::singleShot(300, form.get(), [&] {
    busyAtPress = form->Busy;
    QTest::mouseClick(form->SetBtn, Qt::LeftButton);
  });
  const long took = Run();
  std::printf("run with a stuck transmit queue: %ld ms\n", took);
  EXPECT_TRUE(busyAtPress);
  EXPECT_EQ(stuck.written, "ATH\r");  // the dial line never went out
  ASSERT_EQ(atWrite.size(), 1u);
  EXPECT_EQ(atWrite[0].response, commtext::TransmitTimeout);
  ExpectIdle();

  // The next run goes through.
  stuck.written.clear();
  Run();
  EXPECT_EQ(stuck.written, std::string(kDialLine) + "ATH\r");
  ExpectIdle();
}

}  // namespace
}  // namespace zv
