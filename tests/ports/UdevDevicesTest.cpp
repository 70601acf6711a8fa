// What udev lists is its own business; what the program keeps of it is ours: device
// files only, and no terminal without hardware behind it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "ports/UdevDevices.h"

namespace zv {
namespace {

TEST(UdevSerialDevices, ListsDeviceFilesOfSerialHardwareOnly) {
  UdevSerialDevices devices;
  for (const SerialDevice& d : devices.List()) {
    SCOPED_TRACE(d.node);
    struct stat st {};
    ASSERT_EQ(stat(d.node.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    for (const char* virtualOne :
         {"/dev/tty", "/dev/console", "/dev/ptmx", "/dev/tty0", "/dev/tty1"})
      EXPECT_NE(d.node, virtualOne);
    EXPECT_EQ(d.node.rfind("/dev/pts/", 0), std::string::npos);
  }
  // The monitor is made once, at the first asking; with nothing announced, taking the
  // changes returns at once.
  const int fd = devices.ChangeDescriptor();
  EXPECT_EQ(devices.ChangeDescriptor(), fd);
  devices.TakeChanges();
}

}  // namespace
}  // namespace zv
