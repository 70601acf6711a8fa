// Binding a port to a device: the link written over what was there, or what is kept.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "ports/PortDevice.h"
#include "ports/PortLink.h"
#include "profile/AtomicFile.h"
#include "support/OtherUser.h"
#include "support/TempDir.h"
#include "text/Cp1252.h"

namespace zv {
namespace {

// A pseudo-terminal, the character device the tests bind.
class Pty {
 public:
  Pty() {
    int master = -1, slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) == 0) {
      master_.Reset(master);
      slave_.Reset(slave);
      name_ = name;
    }
  }
  const std::string& Name() const { return name_; }

 private:
  UniqueFd master_;
  UniqueFd slave_;
  std::string name_;
};

std::string LinkTarget(const std::string& path) {
  std::error_code error;
  const auto target = std::filesystem::read_symlink(path, error);
  return error ? std::string() : target.string();
}

class PortLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(pty.Name().empty());
    ASSERT_EQ(mkdir(dir.Path("by-id").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.Path("prog").c_str(), 0755), 0);
  }
  std::string ById() const { return dir.Path("by-id"); }
  std::string Prog() const { return dir.Path("prog"); }
  test::TempDir dir;
  Pty pty;
  Pty other;
};

// A run holds the lock of the device its port leads to while a line is on its way; the
// port is not bound anew under it, and a binding to that same device changes nothing.
TEST_F(PortLinkTest, RefusesToRebindAPortWhoseDeviceAProcessHolds) {
  ASSERT_EQ(BindPort(Prog(), 1, pty.Name(), ById()).status, BindStatus::Written);
  {
    UniqueFd held(::open(pty.Name().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_EQ(flock(held.Get(), LOCK_EX | LOCK_NB), 0);
    const PortBinding b = BindPort(Prog(), 1, other.Name(), ById());
    EXPECT_EQ(b.status, BindStatus::InUse);
    EXPECT_EQ(b.holder, getpid());
    EXPECT_EQ(BindingText(b), "COM1 wird gerade von Prozess " + std::to_string(getpid()) +
                                  " benutzt: erst nach dessen Ende neu binden");
    EXPECT_EQ(LinkTarget(dir.Path("prog/COM1")), pty.Name());
    EXPECT_EQ(BindPort(Prog(), 1, "tcp://modemserver:7011", ById()).status, BindStatus::InUse);
    EXPECT_EQ(BindPort(Prog(), 1, pty.Name(), ById()).status, BindStatus::Written);
    EXPECT_EQ(BindPort(Prog(), 2, other.Name(), ById()).status, BindStatus::Written);
  }
  EXPECT_EQ(BindPort(Prog(), 1, other.Name(), ById()).status, BindStatus::Written);
  EXPECT_EQ(LinkTarget(dir.Path("prog/COM1")), other.Name());
}

// A port this process holds outside a run (the modem terminal) is not bound to another
// device or address while held, whatever lock it has; the same device or address is no
// change and passes, and other ports are not touched.
TEST_F(PortLinkTest, RefusesToRebindAPortThisProcessHolds) {
  const std::string address = "tcp://modemserver:7011";
  for (const std::string& present : {pty.Name(), address}) {
    ASSERT_EQ(BindPort(Prog(), 1, present, ById()).status, BindStatus::Written) << present;
    const std::string elsewhere = present == address ? pty.Name() : address;
    {
      const PortHold hold(1);
      EXPECT_TRUE(PortHold::Held(1));
      EXPECT_FALSE(PortHold::Held(2));
      const PortBinding b = BindPort(Prog(), 1, elsewhere, ById());
      EXPECT_EQ(b.status, BindStatus::HeldHere) << present;
      EXPECT_EQ(BindingText(b),
                "COM1 ist im Modem-Terminal ge\xF6"
                "ffnet: erst das Terminal schlie\xDF"
                "en, dann neu binden");
      EXPECT_EQ(LinkTarget(dir.Path("prog/COM1")), present);
      EXPECT_EQ(BindPort(Prog(), 1, present, ById()).status, BindStatus::Written) << present;
      EXPECT_EQ(BindPort(Prog(), 2, elsewhere, ById()).status, BindStatus::Written) << present;
    }
    EXPECT_FALSE(PortHold::Held(1));
    EXPECT_EQ(BindPort(Prog(), 1, elsewhere, ById()).status, BindStatus::Written) << present;
  }
}

// Whatever link stood at COMn, a dangling one too, is replaced; nothing else is left.
TEST_F(PortLinkTest, WritesTheLinkOverNothingAnOldLinkAndADanglingOne) {
  struct Case {
    const char* name;
    std::string before;  // the old link's target; empty: no COM1 at all
  };
  const Case cases[] = {{"none", ""}, {"old", other.Name()}, {"dangling", dir.Path("gone")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string link = Prog() + "/COM1";
    unlink(link.c_str());
    if (!c.before.empty()) {
      ASSERT_EQ(symlink(c.before.c_str(), link.c_str()), 0);
    }
    const PortBinding b = BindPort(Prog(), 1, pty.Name(), ById());
    EXPECT_EQ(b.status, BindStatus::Written);
    EXPECT_EQ(b.error, 0);
    EXPECT_EQ(b.link, link);
    EXPECT_EQ(b.target, pty.Name());
    EXPECT_EQ(b.reached, pty.Name());
    EXPECT_EQ(LinkTarget(link), pty.Name());
    EXPECT_EQ(test::TempDir::NamesIn(Prog()), std::vector<std::string>{"COM1"});
  }
}

// The link names the device as udev's by-id folder does, so that it survives re-plugging;
// a by-id name given is kept as it is, even where several lead to the device.
TEST_F(PortLinkTest, PointsTheLinkAtTheStableName) {
  const std::string second = ById() + "/usb-Maker_Model_2-if00";
  const std::string first = ById() + "/usb-Maker_Model_1-if00";
  ASSERT_EQ(symlink(pty.Name().c_str(), second.c_str()), 0);
  ASSERT_EQ(symlink(("../../.." + pty.Name()).c_str(), first.c_str()), 0);
  ASSERT_EQ(symlink(other.Name().c_str(), (ById() + "/usb-Other-if00").c_str()), 0);
  const std::string viaLink = dir.Path("modem");
  ASSERT_EQ(symlink(pty.Name().c_str(), viaLink.c_str()), 0);
  struct Case {
    std::string given;
    std::string target;
  };
  const Case cases[] = {{pty.Name(), first}, {viaLink, first}, {second, second}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    const PortBinding b = BindPort(Prog() + "/", 3, c.given, ById());
    ASSERT_EQ(b.status, BindStatus::Written);
    EXPECT_EQ(b.target, c.target);
    EXPECT_EQ(b.reached, pty.Name());
    EXPECT_EQ(LinkTarget(Prog() + "/COM3"), c.target);
  }
  EXPECT_EQ(StableName(dir.Path("gone"), ById()), "");
  EXPECT_EQ(StableName(pty.Name(), dir.Path("no-such-folder")), "");
}

// Given the port's own link, the new link goes to the device file, never to itself.
TEST_F(PortLinkTest, RebindingThroughThePortsOwnLinkReachesTheDevice) {
  ASSERT_EQ(BindPort(Prog(), 1, pty.Name(), ById()).status, BindStatus::Written);
  const PortBinding b = BindPort(Prog(), 1, Prog() + "/COM1", ById());
  ASSERT_EQ(b.status, BindStatus::Written);
  EXPECT_EQ(LinkTarget(Prog() + "/COM1"), pty.Name());
}

TEST_F(PortLinkTest, ARelativeDeviceIsTakenFromTheWorkingFolder) {
  const std::string ptyFolder = pty.Name().substr(0, pty.Name().rfind('/'));
  const std::string ptyName = pty.Name().substr(pty.Name().rfind('/') + 1);
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(ptyFolder);
  const PortBinding b = BindPort(Prog(), 2, ptyName, ById());
  std::filesystem::current_path(before);
  EXPECT_EQ(b.device, pty.Name());
  EXPECT_EQ(b.status, BindStatus::Written);
  EXPECT_EQ(LinkTarget(Prog() + "/COM2"), pty.Name());
}

// A file or a folder of the user's own at COMn stays, byte for byte and entry for entry.
TEST_F(PortLinkTest, KeepsAFileOrAFolderInTheWay) {
  dir.Write("prog/COM1", "mine");
  ASSERT_EQ(mkdir((Prog() + "/COM2").c_str(), 0755), 0);
  dir.Write("prog/COM2/inside", "x");
  for (const int n : {1, 2}) {
    SCOPED_TRACE(n);
    const PortBinding b = BindPort(Prog(), n, pty.Name(), ById());
    EXPECT_EQ(b.status, BindStatus::InTheWay);
    EXPECT_EQ(b.folder, n == 2);
  }
  EXPECT_EQ(dir.Read("prog/COM1"), "mine");
  EXPECT_EQ(test::TempDir::NamesIn(Prog() + "/COM2"), std::vector<std::string>{"inside"});
  EXPECT_EQ(test::TempDir::NamesIn(Prog()), (std::vector<std::string>{"COM1", "COM2"}));
}

// A network address is bound as it is written, over a device's link too; a text that is
// no address is still looked for as a device, and a file in the way is kept.
TEST_F(PortLinkTest, BindsANetworkAddressAsItIsWritten) {
  const std::string link = Prog() + "/COM1";
  ASSERT_EQ(symlink(pty.Name().c_str(), link.c_str()), 0);
  for (const std::string address : {"rfc2217://modemserver:7012", "tcp://[2001:db8::20]:7011"}) {
    SCOPED_TRACE(address);
    const PortBinding b = BindPort(Prog(), 1, address, ById());
    EXPECT_EQ(b.status, BindStatus::Written);
    EXPECT_EQ(b.target, address);
    EXPECT_EQ(b.reached, address);
    EXPECT_EQ(LinkTarget(link), address);
    EXPECT_EQ(BindingText(b), "COM1 zeigt jetzt auf " + address);
    EXPECT_TRUE(FindPortDevice(Prog(), 1).address);
  }
  EXPECT_EQ(BindPort(Prog(), 2, "tcp://modemserver", ById()).status, BindStatus::NoDevice);
  dir.Write("prog/COM3", "mine");
  EXPECT_EQ(BindPort(Prog(), 3, "tcp://modemserver:7011", ById()).status, BindStatus::InTheWay);
  EXPECT_EQ(BindPort(Prog(), 0, "tcp://modemserver:7011", ById()).status, BindStatus::BadPort);
  EXPECT_EQ(test::TempDir::NamesIn(Prog()), (std::vector<std::string>{"COM1", "COM3"}));
}

// Nothing is written for a number out of range, a device that is not there or no device.
TEST_F(PortLinkTest, RefusesBadNumbersAndWhatIsNoDevice) {
  dir.Write("plain", "");
  ASSERT_EQ(symlink(dir.Path("gone").c_str(), dir.Path("dangling").c_str()), 0);
  struct Case {
    int port;
    std::string device;
    BindStatus status;
    int error;
  };
  const Case cases[] = {
      {0, pty.Name(), BindStatus::BadPort, 0},
      {-1, pty.Name(), BindStatus::BadPort, 0},
      {256, pty.Name(), BindStatus::BadPort, 0},
      {1, dir.Path("gone"), BindStatus::NoDevice, ENOENT},
      {1, dir.Path("dangling"), BindStatus::NoDevice, ENOENT},
      {1, dir.Path("plain/x"), BindStatus::NoDevice, ENOTDIR},
      {1, "", BindStatus::NoDevice, ENOENT},
      {1, dir.Path("plain"), BindStatus::NotCharDevice, 0},
      {1, Prog(), BindStatus::NotCharDevice, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.port) + " " + c.device);
    const PortBinding b = BindPort(Prog(), c.port, c.device, ById());
    EXPECT_EQ(b.status, c.status);
    EXPECT_EQ(b.error, c.error);
  }
  EXPECT_TRUE(test::TempDir::NamesIn(Prog()).empty());
  EXPECT_EQ(BindPort(Prog(), 255, pty.Name(), ById()).status, BindStatus::Written);
  EXPECT_EQ(BindPort(Prog(), 1, "/dev/null", ById()).status, BindStatus::Written);
}

// A plan checks everything and writes nothing; writing it makes the link.
TEST_F(PortLinkTest, APlanWritesNothingUntilItIsWritten) {
  PortBinding plan = PlanBinding(Prog(), 1, pty.Name(), ById());
  EXPECT_EQ(plan.status, BindStatus::Ready);
  EXPECT_EQ(plan.target, pty.Name());
  EXPECT_EQ(BindingText(plan), "");
  EXPECT_TRUE(test::TempDir::NamesIn(Prog()).empty());
  WriteBinding(plan);
  EXPECT_EQ(plan.status, BindStatus::Written);
  EXPECT_EQ(LinkTarget(Prog() + "/COM1"), pty.Name());
  PortBinding refused = PlanBinding(Prog(), 0, pty.Name(), ById());
  WriteBinding(refused);
  EXPECT_EQ(refused.status, BindStatus::BadPort);
}

// A reader of COM1 finds a link at every moment while it is rebound again and again.
TEST_F(PortLinkTest, ReplacesTheLinkWithoutAMomentWithoutOne) {
  const std::string link = Prog() + "/COM1";
  ASSERT_EQ(BindPort(Prog(), 1, other.Name(), ById()).status, BindStatus::Written);
  std::atomic<bool> done{false};
  std::atomic<int> missing{0};
  std::atomic<int> reads{0};
  std::thread reader([&] {
    char buffer[256];
    while (!done) {
      if (readlink(link.c_str(), buffer, sizeof buffer) < 0) ++missing;
      ++reads;
    }
  });
  for (int i = 0; i < 2000; ++i) {
    if (BindPort(Prog(), 1, i % 2 == 0 ? pty.Name() : other.Name(), ById()).status !=
        BindStatus::Written) {
      ADD_FAILURE() << "binding " << i << " failed";
      break;
    }
  }
  done = true;
  reader.join();
  EXPECT_EQ(missing, 0) << "of " << reads << " reads";
  EXPECT_EQ(test::TempDir::NamesIn(Prog()), std::vector<std::string>{"COM1"});
}

TEST_F(PortLinkTest, AFolderTheUserMayNotWriteFailsAndLeavesNothing) {
  const auto nobody = test::Nobody();
  if (!nobody) GTEST_SKIP() << "needs root to run as nobody";
  ASSERT_EQ(chmod(dir.Dir().c_str(), 0755), 0);
  const auto result = test::RunAs(*nobody, [&] {
    const PortBinding b = BindPort(Prog(), 1, pty.Name(), ById());
    return std::to_string(static_cast<int>(b.status)) + " " + std::to_string(b.error);
  });
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result,
            std::to_string(static_cast<int>(BindStatus::Failed)) + " " + std::to_string(EACCES));
  EXPECT_TRUE(test::TempDir::NamesIn(Prog()).empty());
}

TEST(PortBindingText, SaysWhatWasDoneOrWhyNot) {
  PortBinding b;
  b.port = 2;
  b.link = "/p/COM2";
  b.device = "/dev/ttyUSB\xC3\xA4";  // UTF-8 bytes of a path
  b.target = "/dev/serial/by-id/usb-X";
  b.reached = "/dev/ttyUSB0";
  struct Case {
    BindStatus status;
    bool folder;
    int error;
    std::string text;
  };
  const Case cases[] = {
      {BindStatus::Written, false, 0,
       "COM2 zeigt jetzt auf /dev/serial/by-id/usb-X (/dev/ttyUSB0)"},
      {BindStatus::BadPort, false, 0, "Ung\xFCltige Anschlussnummer 2: erlaubt sind 1 bis 255"},
      {BindStatus::NoDevice, false, ENOENT,
       "Ger\xE4t /dev/ttyUSB\xE4 nicht gefunden (No such file or directory)"},
      {BindStatus::NotCharDevice, false, 0,
       "/dev/ttyUSB\xE4 ist keine Ger\xE4tedatei und kann keine serielle Schnittstelle sein"},
      {BindStatus::InTheWay, false, 0,
       "COM2 bleibt, wie es ist: /p/COM2 ist eine Datei und wird nicht ersetzt"},
      {BindStatus::InTheWay, true, 0,
       "COM2 bleibt, wie es ist: /p/COM2 ist ein Ordner und wird nicht ersetzt"},
      {BindStatus::Failed, false, EACCES,
       "Verweis /p/COM2 kann nicht geschrieben werden (Permission denied)"},
  };
  for (const Case& c : cases) {
    b.status = c.status;
    b.folder = c.folder;
    b.error = c.error;
    EXPECT_EQ(BindingText(b), c.text);
  }
  b.status = BindStatus::Written;
  b.target = b.reached;
  EXPECT_EQ(BindingText(b), "COM2 zeigt jetzt auf /dev/ttyUSB0");
}

// The system's reason speaks the user's language in the locale's code set; the text it
// goes into is Windows-1252, so a UTF-8 "ä" must arrive as one byte.
TEST(PortBindingText, TheSystemsReasonInAUtf8LocaleBecomesWindows1252) {
  const char* const before = setlocale(LC_ALL, nullptr);
  const std::string saved = before != nullptr ? before : "C";
  if (setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no locale de_DE.UTF-8";
  PortBinding b;
  b.status = BindStatus::Failed;
  b.port = 2;
  b.link = "/p/COM2";
  b.error = ENOSPC;
  const std::string reason = std::strerror(ENOSPC);
  const std::string text = BindingText(b);
  setlocale(LC_ALL, saved.c_str());
  ASSERT_NE(reason.find("\xC3\xA4"), std::string::npos) << "no umlaut in: " << reason;
  EXPECT_EQ(text, "Verweis /p/COM2 kann nicht geschrieben werden (" + Utf8ToCp1252(reason) + ")");
}

TEST(PortBindingRequest, ReadsNumberAndDevice) {
  struct Case {
    std::string text;
    bool reads;
    std::string number;
    std::string device;
  };
  const Case cases[] = {
      {"1=/dev/ttyUSB0", true, "1", "/dev/ttyUSB0"},
      {"12=/a=b", true, "12", "/a=b"},
      {"x=/dev/ttyUSB0", true, "x", "/dev/ttyUSB0"},
      {"=/dev/ttyUSB0", false, "", ""},
      {"1=", false, "", ""},
      {"1", false, "", ""},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto r = ReadBindRequest(c.text);
    ASSERT_EQ(r.has_value(), c.reads);
    if (!r) continue;
    EXPECT_EQ(r->number, c.number);
    EXPECT_EQ(r->device, c.device);
  }
  struct Number {
    std::string text;
    std::optional<int> n;
  };
  const Number numbers[] = {
      {"1", 1},           {"007", 7}, {"255", 255}, {"256", 256}, {"999999999", 999999999},
      {"1000000000", {}}, {"-1", {}}, {"+1", {}},   {" 1", {}},   {"1 ", {}},
      {"$1", {}},         {"", {}},   {"x", {}}};
  for (const Number& c : numbers) EXPECT_EQ(PortNumber(c.text), c.n) << c.text;
}

}  // namespace
}  // namespace zv
