// A display that goes away during a run: Qt ends the process at once, but the modem
// hangs up before, and the program ends with exit code 1. With a display server of the
// test's own: Xvfb for X11, weston's headless backend for Wayland.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ErrPipe.h"
#include "Program.h"
#include "support/ModemSim.h"
#include "support/TempDir.h"

namespace zv {
namespace {

using namespace std::chrono_literals;

// A display server as a child of its own process group, stopped with its clients when
// the object goes or the test ends it.
class DisplayServer {
 public:
  DisplayServer() = default;
  virtual ~DisplayServer() { Stop(); }
  DisplayServer(const DisplayServer&) = delete;
  DisplayServer& operator=(const DisplayServer&) = delete;

  // What the program needs in its environment to reach it; empty when none started.
  virtual std::vector<std::pair<std::string, std::optional<std::string>>> Env() const = 0;
  bool Started() const { return started_; }

  // The server dies as a crashed one would, without a word to its clients.
  void Stop() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 protected:
  // Starts argv with its output to /dev/null; keep is a descriptor the child keeps.
  void Spawn(std::vector<std::string> argv,
             const std::vector<std::pair<std::string, std::string>>& env, int keep = -1) {
    if (access(argv[0].c_str(), X_OK) != 0) return;
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
      dup2(devNull, STDOUT_FILENO);
      dup2(devNull, STDERR_FILENO);
      if (keep >= 0) fcntl(keep, F_SETFD, 0);
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      execv(args[0], args.data());
      _exit(127);
    }
    if (pid_ > 0) setpgid(pid_, pid_);
  }

  bool started_ = false;
  pid_t pid_ = -1;
};

// Xvfb on a free display number.
class X11Server : public DisplayServer {
 public:
  X11Server() {
    int numberPipe[2];
    if (pipe2(numberPipe, O_CLOEXEC) != 0) return;
    Spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(numberPipe[1]), "-nolisten", "tcp"}, {},
          numberPipe[1]);
    close(numberPipe[1]);
    std::string number;
    char c = 0;
    pollfd p{numberPipe[0], POLLIN, 0};
    while (pid_ > 0 && poll(&p, 1, 5000) == 1 && read(numberPipe[0], &c, 1) == 1 && c != '\n')
      number += c;
    close(numberPipe[0]);
    started_ = !number.empty();
    name_ = ":" + number;
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> Env() const override {
    return {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", name_}, {"WAYLAND_DISPLAY", std::nullopt}};
  }

 private:
  std::string name_;
};

// weston's headless backend, its socket in a runtime folder of the test's own.
class WaylandServer : public DisplayServer {
 public:
  WaylandServer() {
    chmod(runtime_.Dir().c_str(), 0700);
    Spawn({"/usr/bin/weston", "--backend=headless-backend.so", "--socket=zv-test", "--no-config",
           "--idle-time=0"},
          {{"XDG_RUNTIME_DIR", runtime_.Dir()}});
    const auto end = std::chrono::steady_clock::now() + 10s;
    struct stat st {};
    while (pid_ > 0 && std::chrono::steady_clock::now() < end &&
           ::stat(runtime_.Path("zv-test").c_str(), &st) != 0)
      std::this_thread::sleep_for(10ms);
    started_ = pid_ > 0 && S_ISSOCK(st.st_mode);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> Env() const override {
    return {{"QT_QPA_PLATFORM", "wayland"},
            {"XDG_RUNTIME_DIR", runtime_.Dir()},
            {"WAYLAND_DISPLAY", "zv-test"},
            {"DISPLAY", std::nullopt}};
  }

 private:
  test::TempDir runtime_;
};

enum class Server { X11, Wayland };

struct LostCase {
  Server server;
  bool stalledStderr;  // else read; the trace shows its pattern on every line
};

class LostDisplayTest : public ::testing::TestWithParam<LostCase> {};

TEST_P(LostDisplayTest, TheModemInitialisationHangsUpBeforeTheProcessEnds) {
  const LostCase c = GetParam();
  std::unique_ptr<DisplayServer> server;
  if (c.server == Server::X11)
    server = std::make_unique<X11Server>();
  else
    server = std::make_unique<WaylandServer>();
  ASSERT_TRUE(server->Started()) << "the display server did not start";
  test::ProgramCopy program;
  // The initialisation waits long for an answer that never comes.
  program.Dir().Write("Dralvent.INI",
                      "[Allgemein]\r\nCom=1\r\nModemInit=ATE0\r\nWaitStart=20000\r\n");
  const test::ModemSim sim(program.Dir().Dir(), {"--silent"});
  ASSERT_TRUE(sim.Ready());
  test::ErrPipe stalled;
  test::Launch launch;
  launch.argv0 = program.Program();
  launch.cwd = program.Dir().Dir();
  launch.env = server->Env();
  launch.env.emplace_back("QT_LOGGING_RULES", "zv.line=true");
  launch.env.emplace_back("QT_MESSAGE_PATTERN", "[%{category}] %{message}");
  launch.env.emplace_back("ASAN_OPTIONS", "detect_leaks=0");  // the end comes from inside Qt
  if (c.stalledStderr) {
    ASSERT_TRUE(stalled.Ready());
    stalled.Fill();
    launch.errFd = stalled.WriteEnd();
  }
  bool lost = false;
  launch.whileRunning = [&](pid_t) {
    if (!lost && !sim.Received().empty()) {
      server->Stop();
      lost = true;
    }
  };
  const test::RunResult r = test::RunProcess(launch, 20s);
  ASSERT_FALSE(r.timedOut);
  ASSERT_TRUE(lost);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(test::Texts(sim.AwaitReceived(2, 2s)), (std::vector<std::string>{"ATE0", "ATH"}));
  if (c.stalledStderr) return;
  const char* const broke = c.server == Server::X11 ? "[default] The X11 connection broke"
                                                    : "[default] The Wayland connection broke";
  const std::size_t lostAt = r.err.find(broke);
  ASSERT_NE(lostAt, std::string::npos) << r.err;
  // The hang-up's trace after the loss is laid out as every other line.
  EXPECT_NE(r.err.find("\n[zv.line] sent \"ATH\\r\"\n", lostAt), std::string::npos) << r.err;
  std::size_t start = 0;
  for (std::size_t end; (end = r.err.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_EQ(r.err.compare(start, 1, "["), 0) << r.err.substr(start, end - start);
}

INSTANTIATE_TEST_SUITE_P(Displays, LostDisplayTest,
                         ::testing::Values(LostCase{Server::X11, false},
                                           LostCase{Server::Wayland, false},
                                           LostCase{Server::X11, true},
                                           LostCase{Server::Wayland, true}),
                         [](const ::testing::TestParamInfo<LostCase>& p) {
                           return std::string(p.param.server == Server::X11 ? "X11" : "Wayland") +
                                  (p.param.stalledStderr ? "_StalledStderr" : "");
                         });

}  // namespace
}  // namespace zv
