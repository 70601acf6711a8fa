#include "StartupRatio.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/Settings.h"
#include "core/StringList.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// A child process, killed and reaped when the object goes.
class Child {
 public:
  Child(const std::vector<std::string>& args, const std::vector<std::string>& env, int errFd) {
    pid_ = fork();
    if (pid_ != 0) return;
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    unsetenv("QT_QPA_PLATFORM");
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(errFd >= 0 ? errFd : null, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  ~Child() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

 private:
  pid_t pid_ = -1;
};

// Milliseconds from the start of the command to its line "window shown" on standard
// error; nothing when it did not come within 10 s.
std::optional<double> TimeToWindow(const std::vector<std::string>& args,
                                   const std::string& display) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
  const auto t0 = Clock::now();
  std::optional<double> result;
  {
    Child child(args, {"DISPLAY=" + display, "QT_LOGGING_RULES=zv.start=true"}, pipeFds[1]);
    close(pipeFds[1]);
    std::string seen;
    const auto deadline = t0 + std::chrono::seconds(10);
    while (!result && Clock::now() < deadline) {
      pollfd p{pipeFds[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[512];
      const ssize_t n = read(pipeFds[0], buf, sizeof buf);
      if (n <= 0) break;
      seen.append(buf, static_cast<std::size_t>(n));
      if (seen.find("window shown") != std::string::npos)
        result = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
  }
  close(pipeFds[0]);
  return result;
}

// Starts Xvfb on a free display and gives its name, or empty when there is none.
std::string StartXvfb(std::optional<Child>& server) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  server.emplace(std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]),
                                          "-nolisten", "tcp", "-screen", "0", "1024x768x24"},
                 std::vector<std::string>{}, -1);
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  char c = 0;
  while (poll(&p, 1, 5000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  return number.empty() ? std::string() : ":" + number;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

void StartupRatio(const std::string& buildDir, int runs) {
  std::optional<Child> xvfb;
  std::string display = getenv("DISPLAY") != nullptr ? getenv("DISPLAY") : "";
  if (display.empty() && access("/usr/bin/Xvfb", X_OK) == 0) display = StartXvfb(xvfb);
  if (display.empty()) {
    std::printf("start-up: no display and no Xvfb (Debian package xvfb): not measured\n");
    return;
  }

  char pattern[] = "/tmp/zv-start-XXXXXX";
  const fs::path dir = mkdtemp(pattern);
  fs::copy_file(fs::path(buildDir) / "zi-virizadered", dir / "zi-virizadered");
  fs::copy_file(fs::path(ZV_SOURCE_DIR) / "profiles/Demo.TK", dir / "Dralvent.INI");
  std::vector<std::string> bare = {(fs::path(buildDir) / "bare_window").string()};
  {
    zv::TSettings settings;
    zv::TStringList variables;
    zv::TStringList functions;
    zv::LoadSettingsFrom(dir / "Dralvent.INI", settings, variables, functions);
    for (int i = 0; i < functions.Count(); ++i)
      bare.push_back(zv::SplitEntry(functions.Strings(i), true));
  }
  const std::vector<std::string> program = {(dir / "zi-virizadered").string()};
  {
    // The modem answers the initialisation at once, as a real one does within a few ms.
    Child modem({(fs::path(buildDir) / "modemsim").string(), "--link", dir / "COM1", "--log",
                 dir / "modemsim.log"},
                {}, -1);
    for (int i = 0; i < 200 && !fs::exists(dir / "COM1"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));

    std::vector<double> programTimes, bareTimes, ratios;
    (void)TimeToWindow(program, display);  // warm-up: file and font caches
    (void)TimeToWindow(bare, display);
    for (int i = 0; i < runs; ++i) {
      const auto a = TimeToWindow(program, display);
      const auto b = TimeToWindow(bare, display);
      if (!a || !b) continue;
      programTimes.push_back(*a);
      bareTimes.push_back(*b);
      ratios.push_back(*a / *b);
    }
    if (ratios.empty()) {
      std::printf("start-up: no window was shown on %s: not measured\n", display.c_str());
    } else {
      std::printf(
          "start-up, process start -> window painted on %s: program median %.1f ms, bare Qt "
          "window of the same size and lines %.1f ms; ratio, median of %zu pairs: %.2f "
          "(target <= 1.15)\n",
          display.c_str(), Median(programTimes), Median(bareTimes), ratios.size(), Median(ratios));
    }
  }
  fs::remove_all(dir);
}
