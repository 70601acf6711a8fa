#pragma once
// A list of serial devices given by a test, through the chooser's seam.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "ports/SerialDevices.h"
#include "profile/AtomicFile.h"

namespace zv::test {

// The seam's list as the test gives it; a byte on a pipe announces a change as udev's
// monitor does.
class GivenDevices : public SerialDeviceSource {
 public:
  GivenDevices() {
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
      readEnd_.Reset(fds[0]);
      writeEnd_.Reset(fds[1]);
    }
  }
  std::vector<SerialDevice> List() override {
    ++listed;
    std::vector<SerialDevice> sorted = devices;
    SortDevices(sorted);
    return sorted;
  }
  int ChangeDescriptor() override { return watched ? readEnd_.Get() : -1; }
  void TakeChanges() override {
    char buffer[64];
    while (read(readEnd_.Get(), buffer, sizeof buffer) > 0) {
    }
  }
  void Announce(std::vector<SerialDevice> now) {
    devices = std::move(now);
    EXPECT_EQ(write(writeEnd_.Get(), "x", 1), 1);
  }

  std::vector<SerialDevice> devices;
  bool watched = true;
  int listed = 0;  // how often the list was asked for

 private:
  UniqueFd readEnd_;
  UniqueFd writeEnd_;
};

}  // namespace zv::test
