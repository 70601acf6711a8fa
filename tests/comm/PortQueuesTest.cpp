// The read loop both real drivers share, over a device the test plays.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "comm/PortQueues.h"

namespace zv {
namespace {

// A device that always has more, all of it taken out as a protocol's commands are, so
// that nothing is kept: only the bytes read can bound one take.
class EndlessCommands final : public PortQueues {
 public:
  int OutQueue() override { return 0; }
  std::size_t read = 0;
  std::size_t offered = 0;  // how much it has before it says EAGAIN

 protected:
  ssize_t ReadDevice(char* buffer, std::size_t room) override {
    if (read >= offered) {
      errno = EAGAIN;
      return -1;
    }
    const std::size_t n = std::min(room, offered - read);
    std::memset(buffer, 0xF1, n);
    read += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t WriteDevice(std::string_view bytes) override {
    return static_cast<ssize_t>(bytes.size());
  }
  void Gone(int) override { lost = true; }
  void Keep(std::string_view) override {}
};

TEST(PortQueuesTest, OneTakeReadsABoundedNumberOfBytesWhateverItKeeps) {
  EndlessCommands device;
  device.offered = 64 * PortQueues::kReadPerTurn;
  device.Take();
  EXPECT_EQ(device.read, PortQueues::kReadPerTurn);
  EXPECT_EQ(device.Held(), 0u);
  device.Take();
  EXPECT_EQ(device.read, 2 * PortQueues::kReadPerTurn);
  // Less than a turn's worth is read to its end.
  EndlessCommands little;
  little.offered = 100;
  little.Take();
  EXPECT_EQ(little.read, 100u);
}

TEST(PortQueuesTest, NotificationsGoToTheWindowGivenAndNoneWithoutAPort) {
  EndlessCommands device;
  NotifyWindow window([](std::uint32_t, std::uintptr_t, std::intptr_t) { return 0; });
  EXPECT_EQ(PortQueues::Enable(&device, &window, 10, 20), 0);
  EXPECT_EQ(device.window, &window);
  EXPECT_EQ(device.rxFullCount, 10);
  EXPECT_EQ(device.txLowCount, 20);
  EXPECT_EQ(PortQueues::Enable(nullptr, &window, 10, 20), -1);
}

}  // namespace
}  // namespace zv
