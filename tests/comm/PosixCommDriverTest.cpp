/*
 * Runs the serial driver, alone and under the component, against a pseudo-terminal: the test holds
 * the master side and plays the modem, while the driver opens the slave side through a COM1 link
 * in a temporary program directory. What the test writes to the master shows up in the driver's
 * receive count, and what the driver sends is polled from the master. Notifications need a running
 * event loop, so waits for them go through PumpUntil. The fixture keeps a slave descriptor of its
 * own, through which tests read the line settings and the exclusive mode that the driver sets and
 * puts back. Locks, broken links, consoles files and missing rights bring about the refusals.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "LinkedPty.h"
#include "Pump.h"
#include "comm/PosixCommDriver.h"
#include "comm/ZelComm.h"
#include "support/OtherUser.h"
#include "support/TraceCapture.h"

namespace zv {
namespace {

using namespace std::chrono_literals;
using test::PumpUntil;

// Polls until it has the wanted bytes or the time is up, and returns whatever came, so callers
// compare the result themselves. The descriptor must be non-blocking: a read that waited would run
// past the deadline.
std::string ReadAvailable(int fd, std::chrono::milliseconds most, std::size_t want) {
  std::string got;
  const auto end = std::chrono::steady_clock::now() + most;
  while (got.size() < want && std::chrono::steady_clock::now() < end) {
    char buf[4096];
    // A read takes up to 4096 bytes whatever is still wanted, so the result can be longer than
    // asked; a test expecting 4 bytes thereby also notices a fifth that came with them.
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      got.append(buf, static_cast<std::size_t>(n));
    } else {
      // Nothing there yet and a failed read are treated alike: wait a millisecond and try again
      // until the deadline.
      std::this_thread::sleep_for(1ms);
    }
  }
  return got;
}

// One write must take all the bytes. The assertion ends this helper only, so a test goes on after
// a failure here, though it is marked as failed.
void WriteAll(int fd, std::string_view bytes) {
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// A pseudo-terminal whose slave is linked as COM1 in a program directory of its own.
class PtyTest : public ::testing::Test {
 protected:
  // The terminal keeps the kernel's settings, so that a test sees what the driver changes.
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the
    // directory and both descriptors.
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(pty.Ready()) << pty.Error();
    master = pty.Master();
    slave = pty.Slave();
    slaveName = pty.SlaveName();
  }
  // The link's name has no colon, "COM2", while OpenComm is given "COM2:".
  void Link(const std::string& com, const std::string& target) {
    ASSERT_EQ(symlink(target.c_str(), Path(com).c_str()), 0);
  }
  std::string Path(const std::string& file) const { return dir.path().toStdString() + "/" + file; }
  termios SlaveSettings() const {
    termios tio{};
    EXPECT_EQ(tcgetattr(slave, &tio), 0);
    return tio;
  }

  // The order of these members matters: the terminal's link and the driver both take their paths
  // from the directory, so it has to be built first. They are destroyed in reverse, so the driver
  // lets go of its ports while the terminal and the directory still exist.
  QTemporaryDir dir;
  LinkedPty pty{Path("COM1"), {.raw = false, .nonBlocking = true}};
  int master = -1;
  int slave = -1;
  std::string slaveName;
  PosixCommDriver driver{dir.path().toStdString()};
};

// COM1 has an entry in the program directory, which wins; COM3 and COM12 have none and fall back
// to the system's ports, which count from 0, so COM3 becomes ttyS2.
TEST_F(PtyTest, NamesTheDeviceByTheProgramDirectoryFirst) {
  EXPECT_EQ(driver.DevicePath("COM1:"), Path("COM1"));
  EXPECT_EQ(driver.DevicePath("COM3:"), "/dev/ttyS2");
  EXPECT_EQ(driver.DevicePath("COM12:"), "/dev/ttyS11");
  // A name needs capital letters, a number from 1 up and a closing colon with nothing between.
  // Anything else gives an empty path, and opening it gives the code for a bad identifier.
  for (const char* bad : {"COM0:", "COM1", "COM:", "LPT1:", "com1:", "COM1x:", ""}) {
    EXPECT_EQ(driver.DevicePath(bad), "") << bad;
    EXPECT_EQ(driver.OpenComm(bad, 2048, 2048), IE_BADID) << bad;
  }
}

TEST_F(PtyTest, OpensRawWithEmptyQueuesAndAppliesTheComponentsSettings) {
  // Written before the open, so that the count of 0 further down shows that the open empties the
  // queue.
  WriteAll(master, "stale");
  TZelComm comm(driver);
  comm.SetPort(1);
  comm.SetBaudRate(br19200);
  comm.SetDataBits(dbSeven);
  comm.SetParityBits(pbEven);
  comm.SetStopBits(sbTwo);
  comm.SetFlowControl(fcRTSCTS);
  ASSERT_TRUE(comm.Open()) << comm.TakeLastError();
  termios tio = SlaveSettings();
  // A pseudo-terminal keeps 8 bits without parity whatever it is told.
  EXPECT_EQ(cfgetospeed(&tio), B19200);
  // Each flag checked here differs from a plain terminal's or follows from the settings above: two
  // stop bits give CSTOPB, RTS/CTS gives CRTSCTS. The cleared flags are those that would hold
  // back, echo or rewrite bytes.
  EXPECT_TRUE(tio.c_cflag & CSTOPB);
  EXPECT_TRUE(tio.c_cflag & CRTSCTS);
  EXPECT_TRUE(tio.c_cflag & CLOCAL);
  EXPECT_FALSE(tio.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_FALSE(tio.c_oflag & OPOST);
  EXPECT_FALSE(tio.c_iflag & (IXON | IXOFF | ICRNL));

  COMSTAT stat;
  // The component's port has id 0, as it is the first one opened on this driver and the lowest
  // free id is given out.
  EXPECT_EQ(driver.GetCommError(0, stat), 0);
  EXPECT_EQ(stat.cbInQue, 0) << "bytes from before the open are dropped";

  // Setting a property while the port is open must reach the device at once, without a new open.
  // Each value differs from the one before, so a setting that was not applied shows.
  comm.SetBaudRate(br9600);
  comm.SetDataBits(dbEight);
  comm.SetParityBits(pbMark);
  comm.SetStopBits(sbOne);
  comm.SetFlowControl(fcXONXOFF);
  tio = SlaveSettings();
  EXPECT_EQ(cfgetospeed(&tio), B9600);
  EXPECT_FALSE(tio.c_cflag & CSTOPB);
  EXPECT_FALSE(tio.c_cflag & CRTSCTS);
  EXPECT_TRUE(tio.c_iflag & IXON);
  EXPECT_TRUE(tio.c_iflag & IXOFF);
}

TEST_F(PtyTest, CodesTheDeviceCannotTakeLeaveTheOldSetting) {
  const std::int16_t id = driver.OpenComm("COM1:", 2048, 2048);
  ASSERT_GE(id, 0);
  DCB dcb;
  driver.GetCommState(id, dcb);
  EXPECT_EQ(dcb.Id, id);
  EXPECT_EQ(dcb.ByteSize, 8);
  // A rate the device can take is set first, so that keeping the old setting can be told from
  // falling back to some default.
  dcb.BaudRate = CBR_38400;
  driver.SetCommState(dcb);
  for (std::uint16_t unsupported : {CBR_14400, CBR_56000, CBR_128000, CBR_256000}) {
    // All three fields hold something the device cannot take, and each must keep its own old
    // value: 38400 bit/s, 8 bits, one stop bit.
    dcb.BaudRate = unsupported;
    dcb.ByteSize = 4;
    dcb.StopBits = ONE5STOPBITS;
    driver.SetCommState(dcb);
    DCB now;
    driver.GetCommState(id, now);
    EXPECT_EQ(now.BaudRate, CBR_38400);
    EXPECT_EQ(now.ByteSize, 8);
    EXPECT_EQ(now.StopBits, ONESTOPBIT);
  }
  driver.CloseComm(id);
}

// A rate given as such, below the codes, is set as its code would be, as the network
// driver sets it.
TEST_F(PtyTest, ARateGivenInBitsPerSecondIsSetLikeItsCode) {
  const std::int16_t id = driver.OpenComm("COM1:", 2048, 2048);
  ASSERT_GE(id, 0);
  const struct {
    std::uint16_t given;
    speed_t speed;
    std::uint16_t read;
  } cases[] = {{2400, B2400, CBR_2400}, {110, B110, CBR_110}, {57600, B57600, 57600}};
  for (const auto& c : cases) {
    DCB dcb;
    // The block is read afresh in each round because SetCommState finds the port by the Id inside
    // it, and the other fields should hold what is set now.
    ASSERT_EQ(driver.GetCommState(id, dcb), 0);
    dcb.BaudRate = c.given;
    EXPECT_EQ(driver.SetCommState(dcb), 0);
    const termios tio = SlaveSettings();
    EXPECT_EQ(cfgetospeed(&tio), c.speed) << c.given;
    DCB now;
    driver.GetCommState(id, now);
    EXPECT_EQ(now.BaudRate, c.read) << c.given;
  }
  driver.CloseComm(id);
}

// The lowest free id goes to the next open; an open when all ids are taken fails.
TEST_F(PtyTest, GivesOutNoMoreIdsThanItMay) {
  LinkedPty second{Path("COM2"), {.raw = false, .nonBlocking = true}};
  ASSERT_TRUE(second.Ready()) << second.Error();
  // The last argument allows a single port. COM2 has a working terminal of its own, so only the
  // lack of an id can refuse it, and after the close the same open succeeds with id 0.
  PosixCommDriver own(dir.path().toStdString(), PosixCommDriver::kConsolesFile, 1);
  EXPECT_EQ(own.OpenComm("COM1:", 2048, 2048), 0);
  EXPECT_EQ(own.OpenComm("COM2:", 2048, 2048), IE_MEMORY);
  EXPECT_EQ(own.CloseComm(0), 0);
  EXPECT_EQ(own.OpenComm("COM2:", 2048, 2048), 0);
  EXPECT_EQ(own.CloseComm(0), 0);
}

TEST_F(PtyTest, MovesBytesBothWaysAndCountsTheReceiveQueue) {
  const std::int16_t id = driver.OpenComm("COM1:", 2048, 2048);
  ASSERT_GE(id, 0);
  EXPECT_EQ(driver.WriteComm(id, "ATZ\r", 4), 4);
  EXPECT_EQ(ReadAvailable(master, 2s, 4), "ATZ\r");

  WriteAll(master, "\r\nOK\r\n");
  COMSTAT stat;
  // The six bytes may arrive in pieces, so the wait is for the full count and not for the first
  // sign of data.
  PumpUntil([&] { return driver.GetCommError(id, stat) == 0 && stat.cbInQue == 6; }, 2s);
  EXPECT_EQ(stat.cbInQue, 6);
  EXPECT_EQ(stat.cbOutQue, 0);
  char buf[16] = {};
  // Reading 4 of the 6 bytes leaves 2. The next read asks for 16 and gets those 2, and one on an
  // empty queue returns 0 at once instead of waiting.
  EXPECT_EQ(driver.ReadComm(id, buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "\r\nOK");
  driver.GetCommError(id, stat);
  EXPECT_EQ(stat.cbInQue, 2);
  EXPECT_EQ(driver.ReadComm(id, buf, 16), 2);
  EXPECT_EQ(driver.ReadComm(id, buf, 16), 0);
  driver.CloseComm(id);
}

// The count of a report covers bytes still in the device: a read of that many gets them.
TEST_F(PtyTest, AReadGetsEveryByteTheQueueCountPromised) {
  const std::int16_t id = driver.OpenComm("COM1:", 2048, 2048);
  ASSERT_GE(id, 0);
  WriteAll(master, "abc");
  COMSTAT stat;
  // Pumping the loop here lets the driver take in the first three bytes, so that the later three
  // are the ones left in the device.
  PumpUntil([&] { return driver.GetCommError(id, stat) == 0 && stat.cbInQue == 3; }, 2s);
  WriteAll(master, "def");
  // The kernel moves the bytes to the terminal's input in a work item of its own; without
  // the event loop they stay in the device.
  const auto end = std::chrono::steady_clock::now() + 2s;
  // This wait sleeps and does not use PumpUntil, because a running event loop would move "def"
  // into the driver's own queue and the case under test would be gone.
  while (driver.GetCommError(id, stat) == 0 && stat.cbInQue < 6 &&
         std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(stat.cbInQue, 6);
  char buf[6] = {};
  // The read has to join what the queue holds, "abc", with what the device holds, "def", in that
  // order.
  EXPECT_EQ(driver.ReadComm(id, buf, 6), 6);
  EXPECT_EQ(std::string(buf, 6), "abcdef");
  driver.CloseComm(id);
}

TEST_F(PtyTest, TheLineTraceShowsOpenSentEachReceivedBlockAndClose) {
  test::TraceCapture trace(true);
  const std::int16_t id = driver.OpenComm("COM1:", 2048, 2048);
  ASSERT_GE(id, 0);
  EXPECT_EQ(driver.WriteComm(id, "AT\r", 3), 3);
  // Six bytes that cover the ways a trace line writes them: control and high bytes in hex, the
  // quote and the backslash escaped, and the line end as \r\n.
  WriteAll(master, "\x01\"\\\xFC\r\n");
  // The bytes are taken from the device when the event loop sees them arrive.
  PumpUntil([&] { return test::TraceCapture::Lines().size() >= 3; }, 2s);
  driver.CloseComm(id);
  // The whole list is compared, so an extra line, or a received block split in two, fails the test
  // as well.
  const std::vector<std::string> expected = {"open " + Path("COM1"), R"(sent "AT\r")",
                                             R"(received "\x01\"\\\xFC\r\n")",
                                             "close " + Path("COM1")};
  EXPECT_EQ(test::TraceCapture::Lines(), expected);
}

TEST_F(PtyTest, BytesTheDeviceCannotTakeYetWaitInTheTransmitQueueAndGoOutOnClose) {
  const std::int16_t id = driver.OpenComm("COM1:", 2048, 2048);
  ASSERT_GE(id, 0);
  std::string sent;
  // Nobody reads the master yet, and still each block must be accepted whole: 64 times 1024 is
  // 65536 bytes, far more than the 2048 asked for as queue size. The letter changes from block to
  // block, so that a lost or swapped block shows.
  for (int i = 0; i < 64; ++i) {
    const std::string block(1024, static_cast<char>('a' + i % 26));
    ASSERT_EQ(driver.WriteComm(id, block.data(), 1024), 1024);
    sent += block;
  }
  COMSTAT stat;
  driver.GetCommError(id, stat);
  EXPECT_GT(stat.cbOutQue, 0) << "the terminal holds less than 64 KiB";

  std::string got;
  // The close has to send what is still queued, and the terminal only takes more once somebody
  // reads the master. As CloseComm keeps this thread busy, the reading needs a thread of its own.
  std::thread reader([&] { got = ReadAvailable(master, 5s, sent.size()); });
  driver.CloseComm(id);
  reader.join();
  EXPECT_EQ(got.size(), sent.size());
  // A plain truth check, so that a mismatch does not print both 64 KiB strings.
  EXPECT_TRUE(got == sent);
}

TEST_F(PtyTest, ReportsReceivedBytesThroughTheEventLoop) {
  TZelComm comm(driver);
  comm.SetPort(1);
  std::string got;
  comm.SetOnReceive(test::CollectInto(got));
  ASSERT_TRUE(comm.Open());
  WriteAll(master, "\r\nOK\r\n");
  PumpUntil([&] { return got.size() >= 6; }, 2s);
  EXPECT_EQ(got, "\r\nOK\r\n");
  // A second message, after the first was collected, shows that the reports go on: the text grows
  // from 6 to 12 bytes.
  WriteAll(master, "RING\r\n");
  PumpUntil([&] { return got.size() >= 12; }, 2s);
  EXPECT_EQ(got, "\r\nOK\r\nRING\r\n");
  EXPECT_EQ(comm.TakeLastError(), "");
}

TEST_F(PtyTest, ReportsOnceAtTheThresholdAndAgainOnlyForNewBytes) {
  TZelComm comm(driver);
  comm.SetPort(1);
  // Reports are due from 4 waiting bytes on. The handler only notes the count and reads nothing,
  // so the queue stays at the threshold.
  comm.SetRxFullCount(4);
  std::vector<std::uint16_t> counts;
  comm.SetOnReceive([&](TZelComm&, std::uint16_t count) { counts.push_back(count); });
  comm.SetEvents({ceRxChar});
  int events = 0;
  comm.SetOnCommEvent([&](TZelComm&, TCommEvents e) { events += e.Contains(ceRxChar); });
  ASSERT_TRUE(comm.Open());
  WriteAll(master, "abcd");
  PumpUntil([&] { return !counts.empty(); }, 2s);
  // Nobody reads: the bytes stay, and the loop must not wake for them again.
  const int passes = PumpUntil([] { return false; }, 200ms);
  EXPECT_LT(passes, 200);
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts[0], 4);
  EXPECT_GE(events, 1);
  WriteAll(master, "ef");
  PumpUntil([&] { return counts.size() >= 2; }, 2s);
  ASSERT_EQ(counts.size(), 2u);
  // The count is all that waits, the 4 old bytes and the 2 new ones, not just what arrived since
  // the last report.
  EXPECT_EQ(counts[1], 6);
}

// The line settings, as far as a program sees them.
void ExpectSameSettings(const termios& a, const termios& b) {
  // Compared field by field, with the speeds taken through their accessors. The expectations are
  // not fatal, so one run lists all the differences.
  EXPECT_EQ(a.c_iflag, b.c_iflag);
  EXPECT_EQ(a.c_oflag, b.c_oflag);
  EXPECT_EQ(a.c_cflag, b.c_cflag);
  EXPECT_EQ(a.c_lflag, b.c_lflag);
  EXPECT_EQ(cfgetispeed(&a), cfgetispeed(&b));
  EXPECT_EQ(cfgetospeed(&a), cfgetospeed(&b));
  for (int i = 0; i < NCCS; ++i) EXPECT_EQ(a.c_cc[i], b.c_cc[i]) << i;
}

// Tells whether the terminal is in exclusive mode. That mode stops new opens only, so a descriptor
// opened earlier can still ask. The start value of -1 is neither answer, so a failed call cannot
// pass for one.
int Exclusive(int fd) {
  int on = -1;
  EXPECT_EQ(ioctl(fd, TIOCGEXCL, &on), 0);
  return on;
}

TEST_F(PtyTest, EveryCloseHandsThePortBackAsItWasFound) {
  termios found = SlaveSettings();
  // The settings to be found are made unlike those of an open port: 2400 bit/s with echo and line
  // editing. Otherwise a close that restored nothing could pass.
  cfsetispeed(&found, B2400);
  cfsetospeed(&found, B2400);
  found.c_lflag |= ECHO | ICANON;
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &found), 0);
  // Read back, because the terminal may not keep exactly what it was given; the comparison is with
  // what it really holds.
  found = SlaveSettings();
  auto expectOpened = [&] {
    // Checked while the port is open, so that the later comparison proves a restore and not that
    // nothing had changed.
    EXPECT_EQ(Exclusive(slave), 1);
    const termios now = SlaveSettings();
    EXPECT_EQ(cfgetospeed(&now), B19200);
    EXPECT_FALSE(now.c_lflag & ICANON);
  };
  // A component opened at 19200 bit/s; false when it did not open.
  auto openAt19200 = [&](TZelComm& comm) {
    comm.SetPort(1);
    comm.SetBaudRate(br19200);
    if (!comm.Open()) return false;
    expectOpened();
    return true;
  };
  // Each entry opens the port and ends it in its own way before it returns. In the second the
  // component's destructor does it, in the third the driver's, with the id still open. The entries
  // share one terminal, so each also needs the port that the one before gave back.
  const std::pair<const char*, std::function<void()>> closes[] = {
      {"Close",
       [&] {
         TZelComm comm(driver);
         ASSERT_TRUE(openAt19200(comm)) << comm.TakeLastError();
         comm.Close();
       }},
      {"component freed while open",
       [&] {
         TZelComm comm(driver);
         ASSERT_TRUE(openAt19200(comm)) << comm.TakeLastError();
       }},
      {"driver ended while open",
       [&] {
         auto own = std::make_unique<PosixCommDriver>(dir.path().toStdString());
         const std::int16_t id = own->OpenComm("COM1:", 2048, 2048);
         ASSERT_GE(id, 0);
         DCB dcb;
         own->GetCommState(id, dcb);
         dcb.BaudRate = CBR_19200;
         own->SetCommState(dcb);
         expectOpened();
       }},
  };
  for (const auto& [name, openAndClose] : closes) {
    SCOPED_TRACE(name);
    openAndClose();
    EXPECT_EQ(Exclusive(slave), 0);
    ExpectSameSettings(SlaveSettings(), found);
  }
}

// The device numbers of a path, as a consoles file gives them.
std::string DeviceNumber(const std::string& path) {
  struct stat st {};
  // The file status follows the COM link to the device itself. The "?" given for a missing path
  // matches no device number.
  if (::stat(path.c_str(), &st) != 0) return "?";
  return std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
}

TEST_F(PtyTest, TheSystemConsoleIsNeverOpened) {
  // Consoles files name devices without the leading directory, so "/dev/pts/3" becomes "pts/3".
  const std::string name = slaveName.substr(std::string("/dev/").size());
  const std::string number = DeviceNumber(slaveName);
  struct ConsoleCase {
    std::string consoles;
    bool refused;
  };
  // A match by number or by name is enough: the first case has both, on the second line; the next
  // has the right number under another name; the third has a name and no number. Another device's
  // line or an empty file refuses nothing.
  const ConsoleCase cases[] = {
      {"ttyS0                -W- (EC  p a)    4:64\n" + name + " -W- (E p ) " + number + "\n",
       true},
      {"gone                 -W- (EC  p a)    " + number + "\n", true},
      {name + "\n", true},
      {"ttyS0                -W- (EC  p a)    4:64\n", false},
      {"", false},
  };
  for (const ConsoleCase& c : cases) {
    SCOPED_TRACE(c.consoles);
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the driver is made.
    std::ofstream(Path("consoles")) << c.consoles;
    PosixCommDriver own(dir.path().toStdString(), Path("consoles"));
    const termios before = SlaveSettings();
    TZelComm comm(own);
    comm.SetPort(1);
    EXPECT_EQ(comm.Open(), !c.refused);
    if (c.refused) {
      EXPECT_EQ(comm.TakeLastError(), commtext::SystemConsole);
      // The code is the same as for a port that does not exist; only the text tells the console
      // apart. The settings are compared too, since a refused console must not be changed even for
      // a moment.
      EXPECT_EQ(own.OpenComm("COM1:", 2048, 2048), IE_BADID);
      ExpectSameSettings(SlaveSettings(), before);
    }
  }
  struct stat st {};
  for (const char* console : {"/dev/console", "/dev/tty0"}) {
    if (::stat(console, &st) != 0) continue;
    // The sixth character is 'c' in "/dev/console" and 't' in "/dev/tty0", which gives each its
    // own link, COM2 and COM3. A machine without the device skips it.
    const std::string com = std::string("COM") + (console[5] == 'c' ? "2" : "3");
    Link(com, console);
    EXPECT_EQ(driver.OpenComm(com + ":", 2048, 2048), IE_BADID) << console;
    EXPECT_EQ(driver.OpenRefusal(), commtext::SystemConsole) << console;
  }
}

// How often the event loop wakes up in the time when nothing happens but its own end.
int WakesWithin(std::chrono::milliseconds span) {
  bool over = false;
  QTimer end;
  end.setSingleShot(true);
  QObject::connect(&end, &QTimer::timeout, [&] { over = true; });
  end.start(span);
  int wakes = 0;
  while (!over) {
    // Blocks until there is something to do, so each return is one wake. The timer itself needs
    // one, which makes 1 the count of a quiet loop.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ++wakes;
  }
  return wakes;
}

TEST_F(PtyTest, AnOpenPortOnAQuietLineNeverWakesTheLoop) {
  TZelComm comm(driver);
  comm.SetPort(1);
  std::vector<std::string> seen;
  comm.SetOnReceive([&](TZelComm&, std::uint16_t) { seen.push_back("receive"); });
  comm.SetOnTransmitLow([&](TZelComm&, std::uint16_t) { seen.push_back("transmit low"); });
  comm.SetOnCommEvent([&](TZelComm&, TCommEvents e) {
    if (e.Contains(ceTxEmpty)) seen.push_back("empty");
  });
  // Errors and breaks are asked for as well, so that a driver that watched for them by polling
  // would show up in the count of wakes.
  comm.SetEvents({ceTxEmpty, ceErr, ceBreak, ceRxChar});
  ASSERT_TRUE(comm.Open());
  comm.Write("AT\r", 3);
  EXPECT_EQ(ReadAvailable(master, 2s, 3), "AT\r");
  PumpUntil([&] { return seen.size() >= 2; }, 2s);
  // The write is told as soon as the queue is seen to have run low and empty.
  EXPECT_EQ(seen, (std::vector<std::string>{"transmit low", "empty"}));
  // One wake belongs to the timer, which leaves room for a single stray one in 300 ms. The list
  // must not have grown either.
  EXPECT_LE(WakesWithin(300ms), 2);
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(PtyTest, APortOpenElsewhereIsAlreadyOpen) {
  const std::int16_t id = driver.OpenComm("COM1:", 2048, 2048);
  ASSERT_GE(id, 0);
  // A second driver in the same process has its own ids and knows nothing of the first, so the
  // refusal has to come from the device.
  PosixCommDriver other(dir.path().toStdString());
  EXPECT_EQ(other.OpenComm("COM1:", 2048, 2048), IE_OPEN);
  driver.CloseComm(id);
  const std::int16_t again = other.OpenComm("COM1:", 2048, 2048);
  EXPECT_GE(again, 0) << "a closed port is free again";
  other.CloseComm(again);
}

TEST_F(PtyTest, APortHeldByAnotherProcessFailsWithItsText) {
  // Two pipes keep the processes in step: the child reports on the first once it has the lock, and
  // holds it until the parent writes to the second.
  int ready[2];
  int release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const std::string path = Path("COM1");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child leaves through _exit on each path, so no destructor runs in it and the temporary
    // directory stays for the parent. O_NOCTTY keeps the terminal from becoming its controlling
    // terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    const char ok = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
    if (::write(ready[1], &ok, 1) != 1) _exit(2);
    char c;
    if (::read(release[0], &c, 1) < 0) _exit(3);
    _exit(0);
  }
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');
  TZelComm comm(driver);
  comm.SetPort(1);
  EXPECT_FALSE(comm.Open());
  EXPECT_EQ(comm.TakeLastError(), "Device is already open.");
  ASSERT_EQ(::write(release[1], "x", 1), 1);
  int status = 0;
  // The lock goes when the child's descriptor is closed at its exit, so the parent waits for that
  // before it tries again.
  waitpid(child, &status, 0);
  EXPECT_TRUE(comm.Open()) << comm.TakeLastError();
  for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
}

TEST_F(PtyTest, OpenFailuresGiveTheirCodes) {
  // A link to nothing counts as a missing port.
  Link("COM2", Path("missing"));
  EXPECT_EQ(driver.OpenComm("COM2:", 2048, 2048), IE_BADID);
  ASSERT_EQ(mkdir(Path("adir").c_str(), 0700), 0);
  Link("COM3", Path("adir"));
  // An error without a code of its own is passed on as -(1000 + errno). EISDIR is 21 on Linux, so
  // the code is -1021 and the text "Open error -1021".
  EXPECT_EQ(driver.OpenComm("COM3:", 2048, 2048), -(1000 + EISDIR));
  EXPECT_EQ(TZelComm::OpenErrorText(static_cast<std::int16_t>(-(1000 + EISDIR))),
            "Open error -" + std::to_string(1000 + EISDIR));
  const int file = ::open(Path("plain").c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(file, 0);
  ::close(file);
  // A plain file can be opened, but it is no terminal, so it is refused like a port that does not
  // exist.
  Link("COM4", Path("plain"));
  EXPECT_EQ(driver.OpenComm("COM4:", 2048, 2048), IE_BADID);

  struct stat st {};
  // COM99 stands for ttyS98; the check is left out on a machine that has such a device.
  if (stat("/dev/ttyS98", &st) != 0) {
    TZelComm comm(driver);
    comm.SetPort(99);
    EXPECT_FALSE(comm.Open());
    EXPECT_EQ(comm.TakeLastError(), "Device identifier is invalid or unsupported");
  }
}

TEST_F(PtyTest, OpenFailureCodesFollowTheirErrors) {
  // The codes are written as numbers, so that a changed constant shows here. Missing devices give
  // -1, busy ones -2, lack of memory -4 and lack of permission -10; EIO, which is 5, falls through
  // to -1005.
  EXPECT_EQ(PosixCommDriver::OpenFailureCode(ENOENT), -1);
  EXPECT_EQ(PosixCommDriver::OpenFailureCode(ENODEV), -1);
  EXPECT_EQ(PosixCommDriver::OpenFailureCode(ENXIO), -1);
  EXPECT_EQ(PosixCommDriver::OpenFailureCode(EBUSY), -2);
  EXPECT_EQ(PosixCommDriver::OpenFailureCode(EWOULDBLOCK), -2);
  EXPECT_EQ(PosixCommDriver::OpenFailureCode(ENOMEM), -4);
  EXPECT_EQ(PosixCommDriver::OpenFailureCode(EACCES), -10);
  EXPECT_EQ(PosixCommDriver::OpenFailureCode(EPERM), -10);
  EXPECT_EQ(PosixCommDriver::OpenFailureCode(EIO), -(1000 + EIO));
  EXPECT_EQ(PosixCommDriver::OpenFailureCode(EMFILE), -(1000 + EMFILE));
}

// The code stays the component's; the device tried and the system's error number go
// with it, so that a message can say which device and why.
TEST_F(PtyTest, TheLastOpenKeepsItsDeviceAndErrorNumber) {
  Link("COM2", Path("missing"));
  ASSERT_EQ(mkdir(Path("adir").c_str(), 0700), 0);
  Link("COM3", Path("adir"));
  const int file = ::open(Path("plain").c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(file, 0);
  ::close(file);
  Link("COM4", Path("plain"));
  // COM5 leads to the same terminal as COM1, under a second name, so one device serves both the
  // good open and the locked one.
  Link("COM5", slaveName);
  // Another open file of the same terminal holding the lock, as another program would.
  const int holder = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  struct Case {
    const char* name;
    std::string device;
    std::int16_t code;
    int error;
  };
  // The order counts: COM1 must open before the lock is taken for COM5. The last name leads to no
  // device, so its empty path and error 0 also show that nothing is left over from the open
  // before.
  const Case cases[] = {
      {"COM1:", Path("COM1"), 0, 0},
      {"COM2:", Path("COM2"), IE_BADID, ENOENT},
      {"COM3:", Path("COM3"), static_cast<std::int16_t>(-(1000 + EISDIR)), EISDIR},
      {"COM4:", Path("COM4"), IE_BADID, ENOTTY},
      {"COM5:", Path("COM5"), IE_OPEN, EWOULDBLOCK},
      {"LPT1:", "", IE_BADID, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "COM5:") {
      ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    }
    const std::int16_t id = driver.OpenComm(c.name, 2048, 2048);
    if (c.code == 0) {
      EXPECT_GE(id, 0);
      driver.CloseComm(id);
    } else {
      EXPECT_EQ(id, c.code);
    }
    // Read after the close in the good case, so closing must not clear the record.
    EXPECT_EQ(driver.LastOpen().device, c.device);
    EXPECT_EQ(driver.LastOpen().error, c.error);
    EXPECT_FALSE(driver.LastOpen().console);
  }
  ::close(holder);
  struct stat st {};
  if (stat("/dev/ttyS98", &st) != 0) {
    EXPECT_EQ(driver.OpenComm("COM99:", 2048, 2048), IE_BADID);
    EXPECT_EQ(driver.LastOpen().device, "/dev/ttyS98");
    EXPECT_EQ(driver.LastOpen().error, ENOENT);
  }
}

TEST_F(PtyTest, TheSystemConsoleIsToldAsSuch) {
  struct stat st {};
  ASSERT_EQ(stat(slaveName.c_str(), &st), 0);
  // The name "tty" is not the terminal's; the line matches by its device number alone.
  std::ofstream(Path("consoles")) << "tty -W- (EC p a) " << major(st.st_rdev) << ":"
                                  << minor(st.st_rdev) << "\n";
  PosixCommDriver own(dir.path().toStdString(), Path("consoles"));
  EXPECT_EQ(own.OpenComm("COM1:", 2048, 2048), IE_BADID);
  EXPECT_TRUE(own.LastOpen().console);
  // No system call failed, so the error number stays 0 and the console flag alone carries the
  // reason.
  EXPECT_EQ(own.LastOpen().error, 0);
  EXPECT_EQ(own.LastOpen().device, Path("COM1"));
}

// The tests run as root, whom no permission stops: the open runs as nobody.
TEST_F(PtyTest, NoPermissionKeepsItsErrorNumberUnderTheHardwareCode) {
  const auto nobody = test::Nobody();
  if (!nobody) {
    GTEST_SKIP() << "needs root to become nobody";
  }
  // The temporary directory is open to its owner only. Nobody must be able to pass through it to
  // the link, so that the refusal comes from the terminal, whose mode is set next.
  ASSERT_EQ(chmod(dir.path().toStdString().c_str(), 0755), 0);
  ASSERT_EQ(chmod(slaveName.c_str(), 0600), 0);
  const auto got = test::RunAs(*nobody, [this] {
    PosixCommDriver asNobody(dir.path().toStdString());
    const std::int16_t code = asNobody.OpenComm("COM1:", 2048, 2048);
    // Code, error number and device are joined into one string, such as "-10 13" followed by the
    // path, as a single result is handed back.
    return std::to_string(code) + " " + std::to_string(asNobody.LastOpen().error) + " " +
           asNobody.LastOpen().device;
  });
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, std::to_string(IE_HARDWARE) + " " + std::to_string(EACCES) + " " + Path("COM1"));
}

TEST_F(PtyTest, NoPermissionIsHardwareNotAvailable) {
  if (geteuid() == 0) GTEST_SKIP() << "needs a user other than root: root may open any device";
  // Mode 0 shuts out the owner too, so this works for the ordinary user who made the terminal.
  ASSERT_EQ(chmod(slaveName.c_str(), 0), 0);
  EXPECT_EQ(driver.OpenComm("COM1:", 2048, 2048), IE_HARDWARE);
}

TEST_F(PtyTest, TheOtherSideVanishingGivesErrorsWithoutSpinning) {
  TZelComm comm(driver);
  comm.SetPort(1);
  int reports = 0;
  comm.SetOnReceive([&](TZelComm&, std::uint16_t) { ++reports; });
  ASSERT_TRUE(comm.Open());
  // The master's close hangs the line up and removes its device node. Our slave
  // descriptor keeps the terminal's number from going to another test running beside
  // this one, whose terminal the reopen below would otherwise find.
  pty.CloseMaster();
  // A closed line stays readable for the system, so a driver that kept watching it would spin.
  // Fewer than 300 passes in 300 ms rules that out, and the loss must not be reported as received
  // bytes.
  const int passes = PumpUntil([] { return false; }, 300ms);
  EXPECT_LT(passes, 300);
  EXPECT_EQ(reports, 0);

  comm.Write("ATH\r", 4);
  EXPECT_EQ(comm.TakeLastError(), "I/O error during communication with parallel device.");
  char c;
  comm.Read(&c, 1);
  EXPECT_EQ(comm.TakeLastError(), "I/O error during communication with parallel device.");
  comm.Close();
  EXPECT_FALSE(comm.Open());
  // Only some text is asked for, not a particular one.
  EXPECT_NE(comm.TakeLastError(), "");
}

// The loss is told at once, with why, so that a wait for an answer ends: nothing can come
// any more. A terminal whose other side closed reads as ended, as a pulled adapter does.
TEST_F(PtyTest, TheOtherSideVanishingIsToldWithItsReason) {
  TZelComm comm(driver);
  comm.SetPort(1);
  comm.SetOnReceive([](TZelComm&, std::uint16_t) {});
  ASSERT_TRUE(comm.Open());
  EXPECT_EQ(comm.LossReason(), "");
  pty.CloseMaster();
  // Nothing is read or written here: the event loop alone has to bring the loss to light.
  PumpUntil([&] { return !comm.LossReason().empty(); }, 2s);
  EXPECT_EQ(comm.LossReason(), commtext::DeviceHungUp);
  comm.Close();
  // The reason belongs to the open port and is gone after the close.
  EXPECT_EQ(comm.LossReason(), "");
}

}  // namespace
}  // namespace zv
