// The device behind a port number, and who holds a device's lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "ports/PortDevice.h"
#include "profile/AtomicFile.h"
#include "support/TempDir.h"

namespace zv {
namespace {

// Each test works in a fresh temporary folder, which stands for the program folder with its COMn
// entries and, where a test needs them, also holds a made-up lock table or process tree.
class PortDeviceTest : public ::testing::Test {
 protected:
  // symlink() does not look at its target, so dangling links and network addresses can be made the
  // same way as links to files. It fails if the name exists, which is why a rebind has to unlink
  // first.
  void Link(const std::string& name, const std::string& target) {
    ASSERT_EQ(symlink(target.c_str(), dir.Path(name).c_str()), 0);
  }
  test::TempDir dir;
};

TEST_F(PortDeviceTest, FindsTheProgramFoldersEntryFirstThenTheBuiltInPort) {
  dir.Write("device", "");
  Link("COM1", dir.Path("device"));
  Link("COM2", dir.Path("gone"));
  dir.Write("COM3", "");
  Link("COM5", "device");  // relative to the folder of the link
  struct Case {
    int n;
    std::string path;
    bool own;
    std::string target;
    bool dangling;
    std::string resolved;
  };
  const std::string device = dir.Path("device");
  // Without an entry in the folder, COMn falls back to /dev/ttyS(n-1): 4 gives ttyS3 and 12 gives
  // ttyS11. Whether those nodes exist depends on the machine, so the expected resolved path is
  // asked of access() here.
  const Case cases[] = {
      {1, dir.Path("COM1"), true, device, false, device},
      {2, dir.Path("COM2"), true, dir.Path("gone"), true, ""},
      {3, dir.Path("COM3"), true, "", false, dir.Path("COM3")},
      {4, "/dev/ttyS3", false, "", false, access("/dev/ttyS3", F_OK) == 0 ? "/dev/ttyS3" : ""},
      {5, dir.Path("COM5"), true, "device", false, device},
      {12, "/dev/ttyS11", false, "", false, access("/dev/ttyS11", F_OK) == 0 ? "/dev/ttyS11" : ""},
  };
  // A trailing slash on the folder must not show in the path: both spellings give the same COMn
  // path with a single slash.
  for (const std::string& folder : {dir.Dir(), dir.Dir() + "/"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE("COM" + std::to_string(c.n) + " in " + folder);
      const PortDevice d = FindPortDevice(folder, c.n);
      EXPECT_EQ(d.path, c.path);
      EXPECT_EQ(d.ownEntry, c.own);
      EXPECT_EQ(d.target, c.target);
      EXPECT_EQ(d.dangling, c.dangling);
      EXPECT_EQ(d.resolved, c.resolved);
    }
  }
}

// readlink() cuts a long target short without an error, so the whole 601 bytes are compared. The
// 600-letter name is also longer than Linux file systems commonly allow, and such a link still has
// to count as dangling.
TEST_F(PortDeviceTest, ALinkTargetLongerThanItsFirstGuessIsReadWhole) {
  const std::string target = "/" + std::string(600, 'x');
  Link("COM1", target);
  const PortDevice d = FindPortDevice(dir.Dir(), 1);
  EXPECT_EQ(d.target, target);
  EXPECT_TRUE(d.dangling);
}

TEST_F(PortDeviceTest, NamesTheProcessThatHoldsTheLock) {
  const std::string path = dir.Write("device", "");
  EXPECT_EQ(FindLockHolder(path), std::nullopt);
  // The flock lasts as long as this open file description, so fd has to live until the last lookup
  // of the holder.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(flock(fd.Get(), LOCK_EX | LOCK_NB), 0);
  const auto holder = FindLockHolder(path);
  ASSERT_TRUE(holder.has_value());
  EXPECT_EQ(holder->pid, getpid());
  std::string name;
  // The expected name is the one the kernel keeps, which it cuts to 15 characters; the test
  // binary's file name could be longer.
  std::getline(std::ifstream("/proc/self/comm"), name);
  EXPECT_EQ(holder->name, name);
  EXPECT_EQ(FindLockHolder(dir.Path("missing")), std::nullopt);
}

// A port taken with TIOCEXCL has no lock: the process that has it open is found.
TEST_F(PortDeviceTest, NamesAProcessThatHasTheDeviceOpen) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  // The slave end stays open to the end of the test: this descriptor is what makes the test
  // process a holder of the terminal.
  UniqueFd m(master), s(slave);
  const std::string terminal = ttyname(slave);
  const auto holder = FindOpenHolder(terminal);
  ASSERT_TRUE(holder.has_value());
  EXPECT_EQ(holder->pid, getpid());
  // Through a folder laid out as /proc is: the link of a descriptor to the device.
  ASSERT_EQ(mkdir(dir.Path("proc").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(dir.Path("proc/self").c_str(), 0700), 0);  // no number: not a process
  ASSERT_EQ(mkdir(dir.Path("proc/4321").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(dir.Path("proc/4321/fd").c_str(), 0700), 0);
  dir.Write("proc/4321/comm", "minicom\n");
  dir.Write("other", "");
  // The process has a descriptor, but to another file, so it does not count. With fd/4 added
  // below, the same process is found, past its first descriptor that does not match.
  Link("proc/4321/fd/3", dir.Path("other"));
  EXPECT_EQ(FindOpenHolder(terminal, dir.Path("proc")), std::nullopt);
  Link("proc/4321/fd/4", terminal);
  const auto listed = FindOpenHolder(terminal, dir.Path("proc"));
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(listed->pid, 4321);
  EXPECT_EQ(listed->name, "minicom");
  EXPECT_EQ(FindOpenHolder(dir.Path("missing"), dir.Path("proc")), std::nullopt);
}

// A port pinned for a run keeps the device it reached, however COM1 is bound meanwhile;
// one that still reaches it, or reached nothing, is found as it is.
TEST_F(PortDeviceTest, APinnedPortKeepsTheDeviceItReachedWhenItWasPinned) {
  const std::string a = dir.Write("a", "");
  const std::string b = dir.Write("b", "");
  Link("COM1", a);
  Link("COM2", dir.Path("gone"));
  const auto rebind = [this](const char* port, const std::string& target) {
    ASSERT_EQ(unlink(dir.Path(port).c_str()), 0);
    Link(port, target);
  };
  {
    // The pin is made with a trailing slash and looked up without one; both must mean the same
    // folder.
    const PortPin pin(dir.Dir() + "/", 1);
    const PortPin dangling(dir.Dir(), 2);
    EXPECT_EQ(FindPortDevice(dir.Dir(), 1).path, dir.Path("COM1"));  // unchanged: as found
    rebind("COM1", b);
    // Once COM1 leads elsewhere, the pinned device itself becomes the path, no longer the COM1
    // link, as opening the link would reach b.
    EXPECT_EQ(FindPortDevice(dir.Dir(), 1).path, a);
    EXPECT_EQ(FindPortDevice(dir.Dir(), 1).resolved, a);
    rebind("COM1", "tcp://modemserver:7011");
    EXPECT_EQ(FindPortDevice(dir.Dir(), 1).path, a);
    EXPECT_FALSE(FindPortDevice(dir.Dir(), 1).address.has_value());
    rebind("COM2", b);
    // COM2 led nowhere when it was pinned, so there is nothing to keep and the new binding shows
    // through.
    EXPECT_EQ(FindPortDevice(dir.Dir(), 2).path, dir.Path("COM2"));
    EXPECT_EQ(FindPortDevice(dir.Dir(), 3).path, "/dev/ttyS2");
  }
  EXPECT_EQ(FindPortDevice(dir.Dir(), 1).address->Text(), "tcp://modemserver:7011");
  {
    // An address is pinned just as a device is: COM1 now leads to b, but the lookup still gives
    // the address until the pin goes out of scope.
    const PortPin pin(dir.Dir(), 1);
    rebind("COM1", b);
    const PortDevice kept = FindPortDevice(dir.Dir(), 1);
    ASSERT_TRUE(kept.address.has_value());
    EXPECT_EQ(kept.address->Text(), "tcp://modemserver:7011");
  }
  EXPECT_EQ(FindPortDevice(dir.Dir(), 1).resolved, b);
}

// Lines of another file, a waiter, and a line that is no lock are passed over.
TEST_F(PortDeviceTest, ReadsOnlyTheLockOfThatFile) {
  const std::string path = dir.Write("device", "");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  char id[64];
  // The lock table names a file by its device's major and minor number in hex, two digits at
  // least, and its inode in decimal: device 8:1 with inode 1234 reads 08:01:1234.
  std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  const std::string self = std::to_string(getpid());
  const std::string locks =
      "garbage\n"
      "1: FLOCK  ADVISORY  WRITE 77 00:00:1 0 EOF\n"
      "2: -> FLOCK  ADVISORY  WRITE 88 " +
      std::string(id) +
      " 0 EOF\n"
      "3: POSIX  ADVISORY  WRITE " +
      self + " " + id + " 0 EOF\n";
  const std::string file = dir.Write("locks", locks);
  const auto holder = FindLockHolder(path, file);
  ASSERT_TRUE(holder.has_value());
  EXPECT_EQ(holder->pid, getpid());
  // With the waiter's line alone, marked by the arrow, nobody holds the lock; process 88 must not
  // be named.
  dir.Write("locks", "2: -> FLOCK  ADVISORY  WRITE 88 " + std::string(id) + " 0 EOF\n");
  EXPECT_EQ(FindLockHolder(path, file), std::nullopt);
}

}  // namespace
}  // namespace zv
