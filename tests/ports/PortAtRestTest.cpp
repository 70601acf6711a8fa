// A port at rest: its words for the window, a USB device's own name from sysfs, and the
// mark that tells another modem from the one initialised.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "ports/PortAtRest.h"
#include "support/TempDir.h"

namespace zv {
namespace {

// A pseudo-terminal of the test's own: a character device that comes and goes.
class Pty {
 public:
  Pty() {
    int slave = -1;
    char name[64] = {};
    if (openpty(&master_, &slave, name, nullptr, nullptr) == 0) {
      ::close(slave);
      name_ = name;
    }
  }
  ~Pty() { Close(); }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  void Close() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }
  const std::string& Name() const { return name_; }

 private:
  int master_ = -1;
  std::string name_;
};

std::string DeviceNumber(const std::string& node) {
  struct stat st {};
  if (::stat(node.c_str(), &st) != 0) return "";
  return std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
}

class PortAtRestTest : public ::testing::Test {
 protected:
  void Link(const std::string& name, const std::string& target) {
    ASSERT_EQ(symlink(target.c_str(), dir.Path(name).c_str()), 0);
  }
  // sysfs as the kernel lays out a USB serial adapter: the tty's folder deep under the
  // USB device, which holds the descriptor's numbers and names (given by files).
  void UsbInSys(const std::string& node, const std::string& files) {
    const std::string usb = "sys/devices/pci0000:00/usb1/1-2";
    std::filesystem::create_directories(dir.Path(usb + "/1-2:1.0/ttyUSB0/tty/ttyUSB0"));
    std::filesystem::create_directories(dir.Path("sys/dev/char"));
    const std::pair<const char*, const char*> contents[] = {
        {"idVendor", "0baf\n"}, {"manufacturer", "U.S. Robotics\n"}, {"product", "56K \n"}};
    for (const auto& [file, text] : contents) {
      if (files.find(file) != std::string::npos) dir.Write(usb + "/" + file, text);
    }
    ASSERT_EQ(symlink(dir.Path(usb + "/1-2:1.0/ttyUSB0/tty/ttyUSB0").c_str(),
                      dir.Path("sys/dev/char/" + DeviceNumber(node)).c_str()),
              0);
  }
  test::TempDir dir;
  Pty pty;
};

TEST_F(PortAtRestTest, AUsbDeviceIsNamedAsItNamesItself) {
  ASSERT_FALSE(pty.Name().empty());
  struct Case {
    const char* files;
    std::string name;
  };
  const Case cases[] = {
      {"idVendor manufacturer product", "U.S. Robotics 56K"},
      {"idVendor product", "56K"},
      {"idVendor manufacturer", "U.S. Robotics"},
      {"idVendor", ""},
      {"manufacturer product", ""},  // no USB device above the tty
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files);
    std::filesystem::remove_all(dir.Path("sys"));
    UsbInSys(pty.Name(), c.files);
    EXPECT_EQ(UsbDeviceName(pty.Name(), dir.Path("sys")), c.name);
  }
  EXPECT_EQ(UsbDeviceName(dir.Path("sys/devices"), dir.Path("sys")), "");  // no device file
  EXPECT_EQ(UsbDeviceName(pty.Name(), dir.Path("nosys")), "");
}

TEST_F(PortAtRestTest, SaysWhatEachPortReaches) {
  ASSERT_FALSE(pty.Name().empty());
  UsbInSys(pty.Name(), "idVendor manufacturer product");
  Link("COM1", pty.Name());
  Link("COM2", dir.Path("gone"));
  dir.Write("COM3", "");
  Link("COM4", "rfc2217://modems:7001");
  Link("COM5", "tcp://[::1]:7002");
  Link("COM6", "/dev/null");
  dir.Write("consoles", "null -W- (EC p a) " + DeviceNumber("/dev/null") + "\n");
  struct Case {
    int n;
    std::string text;
  };
  const Case cases[] = {
      {1, "COM1 → " + pty.Name() + " (U.S. Robotics 56K) · 9600 8N1"},
      {2, "COM2 → " + dir.Path("gone") + " (fehlt)"},
      {3, "COM3 → " + dir.Path("COM3") + " (kein Gerät)"},
      {4, "COM4 → rfc2217://modems:7001 · 9600 8N1"},
      {5, "COM5 → tcp://[::1]:7002 · Leitung wie am Server eingestellt"},
      {6, "COM6 → /dev/null (Systemkonsole, wird nie geöffnet)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(PortAtRestText(LookAtPort(dir.Dir(), static_cast<std::uint8_t>(c.n), dir.Path("sys"),
                                        dir.Path("consoles")),
                             "9600 8N1"),
              c.text);
  }
  EXPECT_EQ(PortAtRestText(LookAtPort(dir.Dir(), 0), "9600 8N1"),
            "Kein Anschluss: Com nennt keine Schnittstelle");
  // A path's control bytes are shown escaped, never as they are.
  Link("COM7", dir.Path("a\nb"));
  EXPECT_EQ(PortAtRestText(LookAtPort(dir.Dir(), 7), "9600 8N1"),
            "COM7 → " + dir.Path("a\\nb") + " (fehlt)");
}

TEST_F(PortAtRestTest, LineSettingsAreWrittenAsUsual) {
  EXPECT_EQ(LineSettingsText(9600, 8, 'N', "1"), "9600 8N1");
  EXPECT_EQ(LineSettingsText(300, 7, 'E', "1.5"), "300 7E1.5");
}

// The mark stays while nothing changes, and changes with the binding and with a device
// node made anew, as for an adapter plugged in again under the same name.
TEST_F(PortAtRestTest, TheMarkTellsAnotherDeviceFromTheSame) {
  ASSERT_FALSE(pty.Name().empty());
  Link("COM1", pty.Name());
  const PortMark first = MarkPort(dir.Dir(), 1);
  EXPECT_EQ(first.reached, pty.Name());
  EXPECT_EQ(MarkPort(dir.Dir(), 1), first);

  // COM1 bound to the terminal: its mark then.
  const auto bind = [this](const Pty& to) {
    EXPECT_FALSE(to.Name().empty());
    EXPECT_EQ(unlink(dir.Path("COM1").c_str()), 0);
    EXPECT_EQ(symlink(to.Name().c_str(), dir.Path("COM1").c_str()), 0);
    return MarkPort(dir.Dir(), 1);
  };
  Pty other;
  const PortMark bound = bind(other);
  EXPECT_NE(bound, first);

  // That terminal goes, and one is made anew, where the kernel gives it again under the
  // same name; a hand takes longer than the kernel's clock tick, the change time's grain.
  other.Close();
  usleep(20000);
  Pty again;
  const PortMark back = bind(again);
  EXPECT_NE(back, bound);
  EXPECT_EQ(MarkPort(dir.Dir(), 1), back);

  Link("COM2", dir.Path("gone"));
  EXPECT_EQ(MarkPort(dir.Dir(), 2), PortMark{});
  Link("COM3", "rfc2217://modems:7001");
  EXPECT_EQ(MarkPort(dir.Dir(), 3).reached, "rfc2217://modems:7001");
  // A console reaches nothing: no initialisation is tried where the dial is refused.
  dir.Write("consoles", "ptyc -W- (EC p a) " + DeviceNumber(again.Name()) + "\n");
  EXPECT_EQ(MarkPort(dir.Dir(), 1, dir.Path("consoles")), PortMark{});
}

}  // namespace
}  // namespace zv
