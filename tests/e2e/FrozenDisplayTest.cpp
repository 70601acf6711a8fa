// Batch S with an installed profile never touches the display: an X server that
// accepts connections and never answers cannot hold up the send.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include "Program.h"
#include "support/ModemSim.h"

namespace zv {
namespace {

// An X display :n that takes every connection into its backlog and answers nothing,
// as a frozen server does; on Linux's abstract socket, which X clients try first.
class FrozenDisplay {
 public:
  FrozenDisplay() {
    for (number_ = 4000 + getpid() % 1000; number_ < 6000; ++number_) {
      fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      const std::string name = "/tmp/.X11-unix/X" + std::to_string(number_);
      name.copy(addr.sun_path + 1, sizeof addr.sun_path - 2);
      const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
      if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), size) == 0 && listen(fd_, 16) == 0) return;
      close(fd_);
      fd_ = -1;
    }
  }
  ~FrozenDisplay() {
    if (fd_ >= 0) close(fd_);
  }
  FrozenDisplay(const FrozenDisplay&) = delete;
  FrozenDisplay& operator=(const FrozenDisplay&) = delete;

  bool Ready() const { return fd_ >= 0; }
  std::string Name() const { return ":" + std::to_string(number_); }

 private:
  int fd_ = -1;
  int number_ = 0;
};

TEST(FrozenDisplayTest, BatchSendRunsOffscreenAndSends) {
  const FrozenDisplay display;
  ASSERT_TRUE(display.Ready());
  test::ProgramCopy program;
  program.Dir().Write("Dralvent.INI",
                      "[Allgemein]\r\nCom=1\r\nWaitModemInit=100\r\nWaitStart=100\r\n"
                      "WaitNumber=50\r\n");
  const test::ModemSim sim(program.Dir().Dir(), {"--pause-ms", "20"});
  ASSERT_TRUE(sim.Ready());
  test::Launch launch;
  launch.argv0 = program.Program();
  launch.cwd = program.Dir().Dir();
  launch.args = {"S", "12"};
  launch.env = {{"QT_QPA_PLATFORM", std::nullopt},
                {"WAYLAND_DISPLAY", std::nullopt},
                {"DISPLAY", display.Name()}};
  const test::RunResult r = test::RunProcess(launch, std::chrono::seconds(15));
  ASSERT_FALSE(r.timedOut) << "held up by the display";
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(test::Texts(sim.AwaitReceived(3, std::chrono::seconds(2))),
            (std::vector<std::string>{"AT&FX3", "ATDT12", "ATH"}));
}

}  // namespace
}  // namespace zv
