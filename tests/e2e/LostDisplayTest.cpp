// A display that goes away during a run: Qt ends the process at once (exit code 1), but
// the modem hangs up before. With an X server of the test's own (Xvfb).
#include <gtest/gtest.h>

#include "Program.h"
#include "support/ModemSim.h"
#include "support/Ser2net.h"

namespace zv {
namespace {

// Xvfb on a free display number, stopped when the object goes.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int numberPipe[2];
    if (access("/usr/bin/Xvfb", X_OK) != 0 || pipe2(numberPipe, O_CLOEXEC) != 0) return;
    const std::string fd = std::to_string(numberPipe[1]);
    pid_ = fork();
    if (pid_ == 0) {
      const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
      dup2(devNull, STDOUT_FILENO);
      dup2(devNull, STDERR_FILENO);
      fcntl(numberPipe[1], F_SETFD, 0);
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", nullptr);
      _exit(127);
    }
    close(numberPipe[1]);
    std::string number;
    char c = 0;
    pollfd p{numberPipe[0], POLLIN, 0};
    while (poll(&p, 1, 5000) == 1 && read(numberPipe[0], &c, 1) == 1 && c != '\n') number += c;
    close(numberPipe[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~VirtualDisplay() { Stop(); }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  const std::string& Name() const { return name_; }  // empty when none started
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

TEST(LostDisplayTest, TheModemInitialisationHangsUpBeforeTheProcessEnds) {
  VirtualDisplay display;
  if (display.Name().empty()) GTEST_SKIP() << "no Xvfb";
  test::ProgramCopy program;
  // The initialisation waits long for an answer that never comes.
  program.Dir().Write("Dralvent.INI",
                      "[Allgemein]\r\nCom=1\r\nModemInit=ATE0\r\nWaitStart=20000\r\n");
  const test::ModemSim sim(program.Dir().Dir(), {"--silent"});
  ASSERT_TRUE(sim.Ready());
  test::Launch launch;
  launch.argv0 = program.Program();
  launch.cwd = program.Dir().Dir();
  launch.env = {{"QT_QPA_PLATFORM", "xcb"},
                {"DISPLAY", display.Name()},
                {"ASAN_OPTIONS", "detect_leaks=0"}};  // the end comes from inside Qt
  bool lost = false;
  launch.whileRunning = [&](pid_t) {
    if (!lost && !sim.Received().empty()) {
      display.Stop();
      lost = true;
    }
  };
  const test::RunResult r = test::RunProcess(launch, std::chrono::seconds(15));
  ASSERT_FALSE(r.timedOut);
  ASSERT_TRUE(lost);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("The X11 connection broke"), std::string::npos) << r.err;
  EXPECT_EQ(test::Texts(sim.AwaitReceived(2, std::chrono::seconds(2))),
            (std::vector<std::string>{"ATE0", "ATH"}));
}

TEST(LostDisplayTest, AModemBehindSer2netHangsUpBeforeTheProcessEnds) {
  VirtualDisplay display;
  if (display.Name().empty()) GTEST_SKIP() << "no Xvfb";
  test::ProgramCopy program;
  program.Dir().Write("Dralvent.INI",
                      "[Allgemein]\r\nCom=1\r\nModemInit=ATE0\r\nWaitStart=20000\r\n");
  const test::ModemSim sim(program.Dir().Dir(), {"--silent"}, "modem");
  test::Ser2net server(program.Dir().Dir(), program.Dir().Path("modem"));
  ASSERT_TRUE(sim.Ready());
  ASSERT_TRUE(server.Ready());
  ASSERT_EQ(symlink(server.TelnetAddress().c_str(), program.Dir().Path("COM1").c_str()), 0);
  test::Launch launch;
  launch.argv0 = program.Program();
  launch.cwd = program.Dir().Dir();
  launch.env = {
      {"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", display.Name()}, {"ASAN_OPTIONS", "detect_leaks=0"}};
  bool lost = false;
  launch.whileRunning = [&](pid_t) {
    if (!lost && !sim.Received().empty()) {
      display.Stop();
      lost = true;
    }
  };
  const test::RunResult r = test::RunProcess(launch, std::chrono::seconds(15));
  ASSERT_FALSE(r.timedOut);
  ASSERT_TRUE(lost);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(test::Texts(sim.AwaitReceived(2, std::chrono::seconds(2))),
            (std::vector<std::string>{"ATE0", "ATH"}))
      << r.err;
}

}  // namespace
}  // namespace zv
