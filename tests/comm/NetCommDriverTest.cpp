// The network driver against the real serial port server (ser2net) on 127.0.0.1, with
// modemsim's pseudo-terminal as the server's device, through both of its accepters.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "LinkedPty.h"
#include "Pump.h"
#include "comm/LineTrace.h"
#include "comm/NetCommDriver.h"
#include "comm/RoutingCommDriver.h"
#include "comm/Telnet.h"
#include "comm/Wait.h"
#include "comm/ZelComm.h"
#include "support/FarSide.h"
#include "support/ModemSim.h"
#include "support/Ser2net.h"
#include "support/TempDir.h"

namespace zv {
namespace {

using namespace std::chrono_literals;
using test::PumpUntil;

// The modem answers "O<FF>K", so that an answer's 0xFF has to come through.
const char* const kOk = "O\xFFK";

// A modem behind the server; the server starts the device at 300 bit/s with two stop bits,
// so that whatever a Telnet open changes shows (a pseudo-terminal holds speed and stop
// bits, but always 8 data bits without parity).
class ServedModem : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.Ready());
    ASSERT_TRUE(server.Ready());
  }

  // Everything the driver has received on the port until the text is in it.
  std::string ReceiveUntil(std::int16_t id, std::string_view text) {
    std::string got;
    PumpUntil(
        [&] {
          char buf[256];
          const int n = driver.ReadComm(id, buf, sizeof buf);
          if (n > 0) got.append(buf, static_cast<std::size_t>(n));
          return got.find(text) != std::string::npos || n < 0;
        },
        5s);
    return got;
  }

  termios DeviceLine() const {
    termios tio{};
    const int fd = ::open(dir.Path("modem").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(tcgetattr(fd, &tio), 0);
    ::close(fd);
    return tio;
  }

  test::TempDir dir;
  test::ModemSim sim{dir.Dir(), {"--ok-text", kOk}, "modem"};
  test::Ser2net server{dir.Dir(), dir.Path("modem"), "300n82"};
  bool cancel = false;
  NetCommDriver driver{cancel, 3000ms};
};

struct Accepter {
  const char* name;
  bool telnet;
};
const Accepter kAccepters[] = {{"tcp", false}, {"rfc2217", true}};

class EitherAccepter : public ServedModem, public ::testing::WithParamInterface<Accepter> {
 protected:
  std::string Address() const {
    return GetParam().telnet ? server.TelnetAddress() : server.TcpAddress();
  }
};

INSTANTIATE_TEST_SUITE_P(Accepters, EitherAccepter, ::testing::ValuesIn(kAccepters),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_P(EitherAccepter, ALineWithFFGoesOverAndAnAnswerWithFFComesBack) {
  const std::int16_t id = driver.OpenComm(Address(), 2048, 2048);
  ASSERT_GE(id, 0) << driver.OpenRefusal();
  const std::string line = "AT\xFF\rAT\r";
  ASSERT_EQ(driver.WriteComm(id, line.data(), static_cast<std::uint16_t>(line.size())),
            static_cast<int>(line.size()));
  const std::string answer = std::string("\r\n") + kOk + "\r\n";
  const std::string got = ReceiveUntil(id, answer);
  EXPECT_EQ(got.rfind(answer), got.size() - answer.size()) << trace::Quoted(got);
  EXPECT_EQ(got.find(line), 0u) << trace::Quoted(got);
  EXPECT_EQ(driver.CloseComm(id), 0);
  // modemsim logs a byte from 0x7F on escaped.
  EXPECT_EQ(test::Texts(sim.AwaitReceived(2, 2s)), (std::vector<std::string>{"AT\\xFF", "AT"}));
}

TEST_P(EitherAccepter, TheLastLineWrittenBeforeTheCloseArrives) {
  for (const char* line : {"ATH\r", "ATZ\r"}) {
    const std::int16_t id = driver.OpenComm(Address(), 2048, 2048);
    ASSERT_GE(id, 0) << driver.OpenRefusal();
    ASSERT_EQ(driver.WriteComm(id, line, 4), 4);
    EXPECT_EQ(driver.CloseComm(id), 0);
  }
  EXPECT_EQ(test::Texts(sim.AwaitReceived(2, 2s)), (std::vector<std::string>{"ATH", "ATZ"}));
}

TEST_P(EitherAccepter, ASecondConnectionIsRefusedLikeAPortHeldByAnotherProgram) {
  const std::int16_t first = driver.OpenComm(Address(), 2048, 2048);
  ASSERT_GE(first, 0) << driver.OpenRefusal();
  const std::int16_t second = driver.OpenComm(Address(), 2048, 2048);
  if (GetParam().telnet) {
    EXPECT_EQ(second, IE_OPEN);
  } else {
    // A raw stream says nothing when it is taken: the refusal comes as the exchange goes
    // on, and counts as the open's once the port is closed.
    ASSERT_GE(second, 0);
    EXPECT_EQ(driver.WriteComm(second, "AT\r", 3), 3);
    PumpUntil([&] { return !driver.LossReason(second).empty(); }, 2s);
    EXPECT_NE(driver.LossReason(second).find("in use"), std::string::npos);
    char c = 0;
    EXPECT_EQ(driver.ReadComm(second, &c, 1), -1);
    EXPECT_EQ(driver.CloseComm(second), 0);
    EXPECT_EQ(driver.RefusedAfterOpen(), IE_OPEN);
  }
  EXPECT_NE(driver.OpenRefusal().find("Device is already open."), std::string::npos)
      << driver.OpenRefusal();
  EXPECT_NE(driver.OpenRefusal().find("in use"), std::string::npos) << driver.OpenRefusal();
  EXPECT_EQ(driver.CloseComm(first), 0);
  const std::int16_t again = driver.OpenComm(Address(), 2048, 2048);
  EXPECT_GE(again, 0) << driver.OpenRefusal();
  driver.CloseComm(again);
}

// Another connection takes the port right after our close and lets it go a moment
// later: the raw connection refused meanwhile is asked again, and the line written to it
// reaches the device once.
TEST_F(ServedModem, ARawRefusalRightAfterOurOwnCloseIsAskedAgainAndTheLineArrivesOnce) {
  const std::string address = server.TcpAddress();
  const std::int16_t first = driver.OpenComm(address, 2048, 2048);
  ASSERT_GE(first, 0) << driver.OpenRefusal();
  ASSERT_EQ(driver.WriteComm(first, "ATH\r", 4), 4);
  EXPECT_EQ(driver.CloseComm(first), 0);
  ASSERT_EQ(sim.AwaitReceived(1, 2s).size(), 1u);
  test::Loopback at(false, server.TcpPort());
  const int other = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::connect(other, at.Address(), at.Length()), 0);
  PumpUntil([] { return false; }, 100ms);  // until the server has given it the device
  std::thread letGo([other] {
    std::this_thread::sleep_for(30ms);
    ::close(other);
  });
  const std::int16_t id = driver.OpenComm(address, 2048, 2048);
  EXPECT_GE(id, 0) << driver.OpenRefusal();
  EXPECT_EQ(driver.WriteComm(id, "ATZ\r", 4), 4);
  EXPECT_EQ(driver.CloseComm(id), 0);
  letGo.join();
  EXPECT_EQ(driver.RefusedAfterOpen(), 0) << driver.OpenRefusal();
  EXPECT_EQ(test::Texts(sim.AwaitReceived(2, 2s)), (std::vector<std::string>{"ATH", "ATZ"}));
  PumpUntil([] { return false; }, 100ms);
  EXPECT_EQ(sim.Received().size(), 2u);
}

TEST_P(EitherAccepter, AServerStoppedDuringAWaitLeavesThePortLostUntilItIsClosed) {
  const std::int16_t id = driver.OpenComm(Address(), 2048, 2048);
  ASSERT_GE(id, 0) << driver.OpenRefusal();
  int events = 0;
  NotifyWindow window([&](std::uint32_t, std::uintptr_t, std::intptr_t lParam) {
    if (lParam == CN_EVENT) events |= driver.GetCommEventMask(id, 0xFFFF);
    return std::intptr_t{0};
  });
  driver.SetCommEventMask(id, EV_ERR | EV_RXCHAR);
  driver.EnableCommNotification(id, &window, 512, 512);
  server.Stop();
  PumpUntil([&] { return (events & EV_ERR) != 0; }, 5s);
  EXPECT_TRUE(events & EV_ERR);
  EXPECT_FALSE(driver.LossReason(id).empty());
  // Sticky: every call fails, and the quiet loop is not woken again and again.
  const int passes = PumpUntil([] { return false; }, 100ms);
  EXPECT_LT(passes, 40);
  COMSTAT stat;
  EXPECT_EQ(driver.GetCommError(id, stat), CE_IOE);
  char c = 0;
  EXPECT_EQ(driver.ReadComm(id, &c, 1), -1);
  EXPECT_EQ(driver.WriteComm(id, "AT\r", 3), -1);
  DCB dcb;
  EXPECT_EQ(driver.GetCommState(id, dcb), -1);
  EXPECT_EQ(driver.GetCommError(id, stat), CE_IOE);
  EXPECT_EQ(driver.CloseComm(id), 0);
  EXPECT_EQ(driver.CloseComm(id), -1);
}

// The hang-up at a lost display: no event may be handled, and the line still goes over.
TEST_P(EitherAccepter, AnOpenWithoutTheEventLoopHandlesNoEventAndTheLineGoesOver) {
  bool handled = false;
  QTimer::singleShot(0, [&] { handled = true; });
  driver.AllowEventLoop(false);
  const std::int16_t id = driver.OpenComm(Address(), 2048, 2048);
  ASSERT_GE(id, 0) << driver.OpenRefusal();
  ASSERT_EQ(driver.WriteComm(id, "ATH\r", 4), 4);
  EXPECT_EQ(driver.CloseComm(id), 0);
  EXPECT_FALSE(handled);
  EXPECT_EQ(test::Texts(sim.AwaitReceived(1, 2s)), (std::vector<std::string>{"ATH"}));
  driver.AllowEventLoop(true);
  PumpUntil([&] { return handled; }, 1s);
  EXPECT_TRUE(handled);
}

TEST_F(ServedModem, ATelnetOpenSets9600EightNoneOneWithoutFlowControlOnTheFarSide) {
  const std::int16_t id = driver.OpenComm(server.TelnetAddress(), 2048, 2048);
  ASSERT_GE(id, 0) << driver.OpenRefusal();
  const termios tio = DeviceLine();
  EXPECT_EQ(cfgetospeed(&tio), B9600);
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), 0u);
  DCB dcb;
  ASSERT_EQ(driver.GetCommState(id, dcb), 0);
  EXPECT_EQ(dcb.BaudRate, CBR_9600);
  EXPECT_EQ(dcb.ByteSize, 8);
  EXPECT_EQ(dcb.Parity, NOPARITY);
  EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
  EXPECT_EQ(dcb.Flags & (fOutxCtsFlow | fRtsflow | fOutX | fInX), 0);
  // A change goes over while the port is open, and the far side's answer is what it reports.
  dcb.BaudRate = CBR_2400;
  dcb.StopBits = TWOSTOPBITS;
  ASSERT_EQ(driver.SetCommState(dcb), 0);
  DCB now;
  PumpUntil([&] { return driver.GetCommState(id, now) == 0 && now.StopBits == TWOSTOPBITS; }, 3s);
  EXPECT_EQ(now.BaudRate, CBR_2400);
  EXPECT_EQ(now.StopBits, TWOSTOPBITS);
  const termios changed = DeviceLine();
  EXPECT_EQ(cfgetospeed(&changed), B2400);
  EXPECT_EQ(changed.c_cflag & CSTOPB, static_cast<tcflag_t>(CSTOPB));
  driver.CloseComm(id);
}

TEST_F(ServedModem, ARawOpenLeavesTheLineAsTheServerSetsIt) {
  const std::int16_t id = driver.OpenComm(server.TcpAddress(), 2048, 2048);
  ASSERT_GE(id, 0) << driver.OpenRefusal();
  const termios tio = DeviceLine();
  EXPECT_EQ(cfgetospeed(&tio), B300);
  EXPECT_EQ(tio.c_cflag & CSTOPB, static_cast<tcflag_t>(CSTOPB));
  driver.CloseComm(id);
}

TEST_F(ServedModem, AComponentOnABoundPortTalksThroughTheProgramsDriver) {
  ASSERT_EQ(symlink(server.TelnetAddress().c_str(), dir.Path("COM3").c_str()), 0);
  RoutingCommDriver routing(dir.Dir(), cancel);
  EXPECT_EQ(routing.DevicePath("COM3:"), server.TelnetAddress());
  EXPECT_EQ(routing.DevicePath("COM4:"), "/dev/ttyS3");
  // A name of no port is never a binding, whatever links the folder holds.
  ASSERT_EQ(symlink(server.TelnetAddress().c_str(), dir.Path("COM0").c_str()), 0);
  for (const char* name : {"COM0:", "COM:", "LPT1:"}) EXPECT_EQ(routing.DevicePath(name), "");
  std::string got;
  TZelComm comm(routing);
  comm.SetPort(3);
  comm.SetOnReceive(test::CollectInto(got));
  ASSERT_TRUE(comm.Open()) << comm.TakeLastError();
  comm.Write("AT\r", 3);
  PumpUntil([&] { return got.find(kOk) != std::string::npos; }, 5s);
  EXPECT_EQ(got, std::string("AT\r\r\n") + kOk + "\r\n");
  comm.Close();
}

TEST_F(ServedModem, ALocalAndANetworkPortAreOpenAtOnceEachOnItsOwnDriver) {
  LinkedPty local(dir.Path("COM1"));
  ASSERT_TRUE(local.Ready()) << local.Error();
  ASSERT_EQ(symlink(server.TcpAddress().c_str(), dir.Path("COM2").c_str()), 0);
  RoutingCommDriver routing(dir.Dir(), cancel);
  const std::int16_t one = routing.OpenComm("COM1:", 2048, 2048);
  const std::int16_t two = routing.OpenComm("COM2:", 2048, 2048);
  ASSERT_GE(one, 0) << routing.OpenRefusal();
  ASSERT_GE(two, 0) << routing.OpenRefusal();
  EXPECT_NE(one, two);
  ASSERT_EQ(routing.WriteComm(one, "local", 5), 5);
  ASSERT_EQ(routing.WriteComm(two, "ATZ\r", 4), 4);
  std::string atLocal;
  PumpUntil(
      [&] {
        char buf[16];
        const ssize_t n = ::read(local.Master(), buf, sizeof buf);
        if (n > 0) atLocal.append(buf, static_cast<std::size_t>(n));
        return atLocal.size() >= 5;
      },
      2s);
  EXPECT_EQ(atLocal, "local");
  DCB dcb;
  ASSERT_EQ(routing.GetCommState(two, dcb), 0);
  EXPECT_EQ(dcb.Id, two);
  EXPECT_EQ(routing.SetCommState(dcb), 0);
  EXPECT_EQ(routing.CloseComm(two), 0);
  EXPECT_EQ(routing.CloseComm(one), 0);
  EXPECT_EQ(routing.CloseComm(two), -1);
  EXPECT_EQ(test::Texts(sim.AwaitReceived(1, 2s)), (std::vector<std::string>{"ATZ"}));
}

// The serial driver's ids end where the network ports' begin: a serial port beyond them
// is refused, never given an id that the router takes for a network port's.
TEST(RoutedIds, ASerialPortNeverGetsTheIdOfANetworkPort) {
  test::TempDir dir;
  LinkedPty first(dir.Path("COM1"));
  LinkedPty second(dir.Path("COM2"));
  ASSERT_TRUE(first.Ready()) << first.Error();
  ASSERT_TRUE(second.Ready()) << second.Error();
  bool cancel = false;
  RoutingCommDriver routing(dir.Dir(), cancel, kConnectBudget, 1);
  EXPECT_EQ(routing.OpenComm("COM1:", 2048, 2048), 0) << routing.OpenRefusal();
  const std::int16_t beyond = routing.OpenComm("COM2:", 2048, 2048);
  EXPECT_EQ(beyond, IE_MEMORY);
  if (beyond >= 0) {
    EXPECT_EQ(routing.WriteComm(beyond, "AT\r", 3), 3) << "id " << beyond;
  }
  EXPECT_EQ(routing.CloseComm(0), 0);
}

// Each accepter with a server of its own: one that has just closed its device refuses
// the other accepter's connection for a moment.
class ServedModemOverIPv6 : public ::testing::TestWithParam<Accepter> {
 protected:
  test::TempDir dir;
  test::ModemSim sim{dir.Dir(), {}, "modem"};
  test::Ser2net server{dir.Dir(), dir.Path("modem"), "9600n81", true};
  bool cancel = false;
  NetCommDriver driver{cancel};
};

INSTANTIATE_TEST_SUITE_P(Accepters, ServedModemOverIPv6, ::testing::ValuesIn(kAccepters),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_P(ServedModemOverIPv6, AnAddressInBracketsIsReached) {
  ASSERT_TRUE(sim.Ready());
  ASSERT_TRUE(server.Ready());
  const std::string address = GetParam().telnet ? server.TelnetAddress() : server.TcpAddress();
  ASSERT_NE(address.find("[::1]:"), std::string::npos) << address;
  const std::int16_t id = driver.OpenComm(address, 2048, 2048);
  ASSERT_GE(id, 0) << driver.OpenRefusal();
  ASSERT_EQ(driver.WriteComm(id, "AT\r", 3), 3);
  std::string got;
  PumpUntil(
      [&] {
        char buf[64];
        const int n = driver.ReadComm(id, buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<std::size_t>(n));
        return got.find("OK\r\n") != std::string::npos || n < 0;
      },
      5s);
  EXPECT_EQ(got, "AT\r\r\nOK\r\n");
  driver.CloseComm(id);
}

// Opens that fail, each with its reason and within its bound.
class Unreachable : public ::testing::Test {
 protected:
  bool cancel = false;
  NetCommDriver driver{cancel, 1000ms};
};

using test::ScriptedListener;

// A server that is still closing our last connection when the next one comes: it refuses
// that one as a port in use, and takes the one after.
TEST_F(Unreachable, ARefusalRightAfterOurOwnCloseIsAskedAgain) {
  const ScriptedListener listener;
  ASSERT_TRUE(listener.Ready());
  std::vector<std::string> heard;
  // Each step waits a bounded time, so that a driver that never asks again ends the test.
  std::thread server([&] {
    auto readToEnd = [](int c) {
      std::string got;
      char buf[256];
      pollfd p{c, POLLIN, 0};
      for (ssize_t n; poll(&p, 1, 5000) == 1 && (n = ::read(c, buf, sizeof buf)) > 0;)
        got.append(buf, static_cast<std::size_t>(n));
      ::close(c);
      return got;
    };
    const int first = listener.Accept();
    if (first < 0) return;
    heard.push_back(readToEnd(first));
    const int refused = listener.Accept();
    if (refused < 0) return;
    const std::string words = "Port already in use\r\n";
    [[maybe_unused]] const ssize_t n = ::write(refused, words.data(), words.size());
    ::close(refused);
    const int taken = listener.Accept();
    if (taken >= 0) heard.push_back(readToEnd(taken));
  });
  const std::string address = listener.Address("tcp");
  for (const char* line : {"ATE0\r", "ATH\r"}) {
    const std::int16_t id = driver.OpenComm(address, 2048, 2048);
    EXPECT_GE(id, 0) << driver.OpenRefusal();
    driver.WriteComm(id, line, static_cast<std::uint16_t>(std::strlen(line)));
    driver.CloseComm(id);
  }
  server.join();
  EXPECT_EQ(heard, (std::vector<std::string>{"ATE0\r", "ATH\r"}));
}

// A raw stream says nothing when it is taken: its open returns once it is connected, far
// sooner than a refusal may come (200 ms), with room for a slow machine.
TEST_F(Unreachable, ARawOpenReturnsAsSoonAsItIsConnected) {
  const ScriptedListener listener;
  ASSERT_TRUE(listener.Ready());
  const auto before = std::chrono::steady_clock::now();
  const std::int16_t id = driver.OpenComm(listener.Address("tcp"), 2048, 2048);
  const auto took = std::chrono::steady_clock::now() - before;
  ASSERT_GE(id, 0) << driver.OpenRefusal();
  EXPECT_LT(took, 100ms);
  const int far = listener.Accept();
  ASSERT_GE(far, 0);
  ::close(far);
  EXPECT_EQ(driver.CloseComm(id), 0);
}

// The lowest free id goes to the next open; an open when all ids are taken fails.
TEST(NetworkIds, NoMoreAreGivenOutThanTheDriverMay) {
  const ScriptedListener listener;
  ASSERT_TRUE(listener.Ready());
  bool cancel = false;
  NetCommDriver driver{cancel, 1000ms, 1};
  const std::string address = listener.Address("tcp");
  EXPECT_EQ(driver.OpenComm(address, 2048, 2048), 0) << driver.OpenRefusal();
  EXPECT_EQ(driver.OpenComm(address, 2048, 2048), IE_MEMORY);
  // Closed on the far side first, so that the close need not wait for it.
  const int far = listener.Accept();
  ASSERT_GE(far, 0);
  ::close(far);
  EXPECT_EQ(driver.CloseComm(0), 0);
}

// A Telnet far side that answers each COM port request at once, but the one that follows
// the last line only after a while: the connection must not end before that answer. With
// a signal to this thread while the far side holds its answer back, or with the device's
// answer to the line sent before it.
struct HeldBackClose {
  std::string heard;
  bool endedBeforeTheAnswer = false;
};

void NoHandling(int) {}

HeldBackClose CloseWithTheAnswerHeldBack(bool signalled, bool deviceAnswers = false) {
  bool cancel = false;
  NetCommDriver driver{cancel, 1000ms};
  const ScriptedListener listener;
  EXPECT_TRUE(listener.Ready());
  const std::string askSpeed = telnet::ComPortRequest(telnet::SET_BAUDRATE, telnet::Value32(0));
  // As the program's own handlers are: a system call that a signal interrupts fails.
  struct sigaction handling {};
  handling.sa_handler = NoHandling;
  struct sigaction before {};
  sigaction(SIGUSR1, &handling, &before);
  const pthread_t closing = pthread_self();
  HeldBackClose got;
  std::thread server([&] {
    const int c = listener.Accept();
    if (c < 0) return;
    test::SendAll(c, std::string("\xFF\xFD") + static_cast<char>(telnet::COM_PORT_OPTION));
    std::size_t answeredUpTo = 0;
    char buf[256];
    pollfd p{c, POLLIN, 0};
    for (ssize_t n; poll(&p, 1, 5000) == 1 && (n = ::read(c, buf, sizeof buf)) > 0;) {
      got.heard.append(buf, static_cast<std::size_t>(n));
      test::SendAll(c, test::ComPortAnswers(
                           got.heard, answeredUpTo, [&](std::string_view request, std::size_t at) {
                             if (request != askSpeed || got.heard.find("ATH") > at) return false;
                             if (signalled) pthread_kill(closing, SIGUSR1);
                             if (deviceAnswers) test::SendAll(c, "ATH\r\r\nOK\r\n");
                             pollfd wait{c, POLLIN, 0};
                             got.endedBeforeTheAnswer =
                                 poll(&wait, 1, 300) == 1 && ::recv(c, buf, 1, MSG_PEEK) == 0;
                             return false;
                           }));
    }
    ::close(c);
  });
  const std::int16_t id = driver.OpenComm(listener.Address("rfc2217"), 2048, 2048);
  EXPECT_GE(id, 0) << driver.OpenRefusal();
  driver.WriteComm(id, "ATH\r", 4);
  driver.CloseComm(id);
  server.join();
  sigaction(SIGUSR1, &before, nullptr);
  EXPECT_NE(got.heard.find("ATH\r"), std::string::npos) << trace::Quoted(got.heard);
  EXPECT_NE(got.heard.find(askSpeed, got.heard.find("ATH\r")), std::string::npos)
      << trace::Quoted(got.heard);
  return got;
}

TEST(TelnetClose, WaitsUntilTheServerAnsweredWhatFollowsTheLastLine) {
  EXPECT_FALSE(CloseWithTheAnswerHeldBack(false).endedBeforeTheAnswer);
}

TEST(TelnetClose, ASignalDuringTheWaitForTheAnswerDoesNotEndIt) {
  EXPECT_FALSE(CloseWithTheAnswerHeldBack(true).endedBeforeTheAnswer);
}

TEST(TelnetClose, TheDevicesAnswerBeforeTheServersDoesNotEndTheWait) {
  EXPECT_FALSE(CloseWithTheAnswerHeldBack(false, true).endedBeforeTheAnswer);
}

TEST_F(Unreachable, APortWhereNothingListensIsRefused) {
  const std::string address = "tcp://127.0.0.1:" + std::to_string(test::FreePort());
  EXPECT_EQ(driver.OpenComm(address, 2048, 2048), IE_HARDWARE);
  EXPECT_EQ(driver.OpenRefusal(), "Connection refused by " + address + ": nothing listens there.");
}

TEST_F(Unreachable, AnUnknownHostIsNotFound) {
  EXPECT_EQ(driver.OpenComm("rfc2217://no-such-host.invalid:7012", 2048, 2048), IE_BADID);
  EXPECT_EQ(driver.OpenRefusal().rfind("Host not found: no-such-host.invalid (", 0), 0u)
      << driver.OpenRefusal();
}

TEST_F(Unreachable, WhatIsNoAddressIsNotOpened) {
  EXPECT_EQ(driver.OpenComm("COM1:", 2048, 2048), IE_BADID);
  EXPECT_NE(driver.OpenRefusal().find("Not a network address"), std::string::npos);
}

TEST_F(Unreachable, ASilentFarSideEndsATelnetOpenWhenTheBudgetIsSpent) {
  const test::SilentListener silent;
  EXPECT_EQ(driver.OpenComm(silent.Address("rfc2217"), 2048, 2048), IE_HARDWARE);
  EXPECT_EQ(driver.OpenRefusal(), "No answer to the line settings from " +
                                      silent.Address("rfc2217") + " within 1000 ms.");
  // A raw stream has no handshake: a silent line is a quiet modem.
  const std::int16_t id = driver.OpenComm(silent.Address("tcp"), 2048, 2048);
  EXPECT_GE(id, 0) << driver.OpenRefusal();
  driver.CloseComm(id);
}

TEST_F(Unreachable, ACancelDuringTheAttemptEndsItButOneBeforeItDoesNot) {
  const test::SilentListener silent;
  NetCommDriver patient(cancel, 60000ms);
  QTimer::singleShot(50, [this] { cancel = true; });
  EXPECT_LT(patient.OpenComm(silent.Address("rfc2217"), 2048, 2048), 0);
  EXPECT_EQ(patient.OpenRefusal(), "Connection to " + silent.Address("rfc2217") + " cancelled.");
  // The hang-up after a cancel opens with the request still standing.
  const std::int16_t id = patient.OpenComm(silent.Address("tcp"), 2048, 2048);
  EXPECT_GE(id, 0) << patient.OpenRefusal();
  patient.CloseComm(id);
}

// A Telnet far side on a thread of its own that answers the open's line settings, sends
// its opening once and then its flood over and over, until the driver closes, the flood
// has lasted `most` or `total` bytes went out. While it floods it reads what it is sent
// and drops it, unless it is one that reads nothing.
class FloodingFarSide {
 public:
  struct Flood {
    std::string opening;
    std::string unit;  // sent again and again
    bool reads = true;
    std::chrono::milliseconds most{4000};
    std::size_t total = std::size_t(1) << 40;
  };

  explicit FloodingFarSide(Flood flood) : flood_(std::move(flood)), thread_([this] { Run(); }) {}
  ~FloodingFarSide() {
    stop_ = true;
    thread_.join();
  }
  FloodingFarSide(const FloodingFarSide&) = delete;
  FloodingFarSide& operator=(const FloodingFarSide&) = delete;

  std::string Address() const { return listener_.Address("rfc2217"); }
  bool Flooding() const { return flooding_; }

 private:
  void Run() {
    const int c = listener_.Accept();
    if (c < 0) return;
    test::SendAll(c, std::string("\xFF\xFD") + static_cast<char>(telnet::COM_PORT_OPTION));
    std::string heard;
    std::size_t from = 0;
    char buf[4096];
    pollfd p{c, POLLIN, 0};
    // The five line settings of the open, each answered.
    for (int answered = 0; answered < 5;) {
      const ssize_t n = poll(&p, 1, 5000) == 1 ? ::recv(c, buf, sizeof buf, 0) : 0;
      if (n <= 0) break;
      heard.append(buf, static_cast<std::size_t>(n));
      const std::string answers = test::ComPortAnswers(heard, from);
      answered += static_cast<int>(std::count(answers.begin(), answers.end(), '\xF0'));
      test::SendAll(c, answers);
    }
    test::SendAll(c, flood_.opening);
    std::string chunk;
    while (chunk.size() < 65536) chunk += flood_.unit;
    // Blocking sends, as fast as the driver reads, each bounded so that the end is seen.
    const timeval slice{0, 50000};
    setsockopt(c, SOL_SOCKET, SO_SNDTIMEO, &slice, sizeof slice);
    std::size_t at = 0;
    std::size_t sent = 0;
    flooding_ = true;
    const auto end = std::chrono::steady_clock::now() + flood_.most;
    while (!stop_ && std::chrono::steady_clock::now() < end) {
      if (flood_.reads && ::recv(c, buf, sizeof buf, MSG_DONTWAIT) == 0) break;
      if (sent >= flood_.total) {
        std::this_thread::sleep_for(10ms);
        continue;
      }
      const ssize_t n = ::send(c, chunk.data() + at, chunk.size() - at, MSG_NOSIGNAL);
      if (n < 0 && errno != EAGAIN) break;
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
        at = (at + static_cast<std::size_t>(n)) % chunk.size();
      }
    }
    ::close(c);
  }

  Flood flood_;
  const ScriptedListener listener_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> flooding_{false};
  std::thread thread_;
};

std::string Repeated(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

using Clock = std::chrono::steady_clock;

struct FloodCase {
  const char* name;
  std::string opening;
  std::string unit;
};

class UnderAFlood : public ::testing::TestWithParam<FloodCase> {};

INSTANTIATE_TEST_SUITE_P(
    Floods, UnderAFlood,
    ::testing::Values(FloodCase{"Nops", "", Repeated({telnet::IAC, 241})},
                      FloodCase{"UnendedSubnegotiation",
                                Repeated({telnet::IAC, telnet::SB, telnet::COM_PORT_OPTION}), "x"},
                      FloodCase{
                          "OptionsAskedAgainAndAgain", "",
                          Repeated({telnet::IAC, telnet::DO, 24, telnet::IAC, telnet::WILL, 1})},
                      FloodCase{"Data", "", "0123456789ABCDEF"}),
    [](const auto& param) { return std::string(param.param.name); });

// However much arrives, a wait ends within its budget and an event (a signal's byte in the
// self-pipe, a press of the cancel button) is handled within 0.1 s; the bounds here leave
// room for the sanitizers and a loaded machine, the flood lasts 4 s.
TEST_P(UnderAFlood, AWaitEndsOnTimeAndAnEventIsHandledAtOnce) {
  FloodingFarSide far({GetParam().opening, GetParam().unit});
  bool cancel = false;
  NetCommDriver driver{cancel, 2000ms};
  const std::int16_t id = driver.OpenComm(far.Address(), 2048, 2048);
  ASSERT_GE(id, 0) << driver.OpenRefusal();
  PumpUntil([&] { return far.Flooding(); }, 2s);
  ASSERT_TRUE(far.Flooding());
  int signalPipe[2];
  ASSERT_EQ(pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK), 0);
  Clock::time_point handled{};
  QSocketNotifier signalled(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(&signalled, &QSocketNotifier::activated, &signalled, [&] {
    if (handled == Clock::time_point{}) handled = Clock::now();
  });
  std::atomic<Clock::rep> written{0};
  std::thread signaller([&] {
    std::this_thread::sleep_for(100ms);
    written = Clock::now().time_since_epoch().count();
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], "T", 1);
  });
  // As the exchanges wait.
  const auto start = Clock::now();
  EventWait wait(300);
  while (!wait.TimeUp()) wait.Pass();
  const auto waited = Clock::now() - start;
  signaller.join();
  PumpUntil([&] { return handled != Clock::time_point{}; }, 5s);
  const auto late = handled - Clock::time_point(Clock::duration(written.load()));
  EXPECT_LT(waited, 800ms) << std::chrono::duration<double>(waited).count() << " s";
  EXPECT_LT(late, 400ms) << std::chrono::duration<double>(late).count() << " s";
  EXPECT_EQ(driver.LossReason(id), "");
  driver.CloseComm(id);
  ::close(signalPipe[0]);
  ::close(signalPipe[1]);
}

// A far side that asks for an option and takes it back, again and again, and reads none
// of the answers: they wait in a bounded queue, its requests are no longer read, and the
// connection is lost once it has taken nothing for a while.
TEST(FarSideThatReadsNothing, IsALostConnectionAndItsAnswersDoNotPileUp) {
  FloodingFarSide far({"",
                       Repeated({telnet::IAC, telnet::DONT, telnet::BINARY, telnet::IAC, telnet::DO,
                                 telnet::BINARY}),
                       false, 6000ms, std::size_t(32) << 20});
  bool cancel = false;
  NetCommDriver driver{cancel, 2000ms};
  const std::int16_t id = driver.OpenComm(far.Address(), 2048, 2048);
  ASSERT_GE(id, 0) << driver.OpenRefusal();
  int events = 0;
  NotifyWindow window([&](std::uint32_t, std::uintptr_t, std::intptr_t lParam) {
    if (lParam == CN_EVENT) events |= driver.GetCommEventMask(id, 0xFFFF);
    return std::intptr_t{0};
  });
  driver.SetCommEventMask(id, EV_ERR);
  driver.EnableCommNotification(id, &window, 512, 512);
  PumpUntil([&] { return (events & EV_ERR) != 0; }, 5500ms);
  EXPECT_TRUE(events & EV_ERR);
  EXPECT_EQ(driver.LossReason(id), "the far side takes nothing of what is sent");
  COMSTAT stat;
  EXPECT_EQ(driver.GetCommError(id, stat), CE_IOE);
  EXPECT_EQ(driver.CloseComm(id), 0);
}

// The hang-up's open: a cancel that comes while it waits does not end it.
TEST(OpenWithoutCancel, ACancelDuringTheOpenDoesNotEndIt) {
  const ScriptedListener listener;
  ASSERT_TRUE(listener.Ready());
  std::thread server([&] {
    const int c = listener.Accept();
    if (c < 0) return;
    test::SendAll(c, std::string("\xFF\xFD") + static_cast<char>(telnet::COM_PORT_OPTION));
    std::string heard;
    std::size_t from = 0;
    char buf[256];
    pollfd p{c, POLLIN, 0};
    for (ssize_t n; poll(&p, 1, 5000) == 1 && (n = ::recv(c, buf, sizeof buf, 0)) > 0;) {
      heard.append(buf, static_cast<std::size_t>(n));
      // The answers come after the cancel.
      std::this_thread::sleep_for(150ms);
      test::SendAll(c, test::ComPortAnswers(heard, from));
    }
    ::close(c);
  });
  bool cancel = false;
  NetCommDriver driver{cancel, 3000ms};
  driver.AllowCancel(false);
  QTimer::singleShot(50, [&] { cancel = true; });
  const std::int16_t id = driver.OpenComm(listener.Address("rfc2217"), 2048, 2048);
  EXPECT_GE(id, 0) << driver.OpenRefusal();
  EXPECT_TRUE(cancel);
  driver.CloseComm(id);
  server.join();
}

}  // namespace
}  // namespace zv
