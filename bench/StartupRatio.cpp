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
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "profile/Settings.h"
#include "text/StringList.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// A child process, sent endSignal when the object goes and reaped; one that has not
// ended 5 s later is killed. keepFd stays open in the child.
class Child {
 public:
  Child(const std::vector<std::string>& args, const std::vector<std::string>& env, int errFd,
        int endSignal = SIGKILL, int keepFd = -1)
      : endSignal_(endSignal) {
    pid_ = fork();
    if (pid_ != 0) return;
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    unsetenv("QT_QPA_PLATFORM");
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(errFd >= 0 ? errFd : null, 2);
    if (keepFd >= 0) fcntl(keepFd, F_SETFD, 0);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  ~Child() {
    if (pid_ <= 0) return;
    // A server ended by SIGTERM removes its socket and lock itself.
    kill(pid_, endSignal_);
    for (int i = 0; i < 500; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int endSignal_;
};

// A figure of /proc/PID/status in kB ("VmRSS", "VmHWM"), 0 when it cannot be read.
double StatusKb(pid_t pid, const std::string& field) {
  FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (f == nullptr) return 0;
  char line[256];
  double kb = 0;
  while (std::fgets(line, sizeof line, f) != nullptr)
    if (std::strncmp(line, (field + ":").c_str(), field.size() + 1) == 0)
      kb = std::atof(line + field.size() + 1);
  std::fclose(f);
  return kb;
}

struct Start {
  double ms;      // from the start of the command to its line "window shown"
  double idleKb;  // resident memory of the idle window, a while after that
  double peakKb;  // the largest resident memory until then
};

// One start up to the painted window and its memory once idle; nothing when the window
// did not come within 10 s.
std::optional<Start> StartToWindow(const std::vector<std::string>& args,
                                   const std::string& display) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
  const auto t0 = Clock::now();
  std::optional<Start> result;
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
        result = Start{std::chrono::duration<double, std::milli>(Clock::now() - t0).count(), 0, 0};
    }
    if (result) {
      // Idle: the window manager's requests and the first paint's caches are done.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      result->idleKb = StatusKb(child.Pid(), "VmRSS");
      result->peakKb = StatusKb(child.Pid(), "VmHWM");
    }
  }
  close(pipeFds[0]);
  return result;
}

// Starts Xvfb on a free display from :90 on and gives its name, or empty when none came
// up. The number is chosen here, since Xvfb's own search begins at :0, where a desktop
// session expects its own server. Xvfb writes the number to the pipe once it takes
// clients.
std::string StartXvfb(std::optional<Child>& server) {
  for (int number = 90; number < 140; ++number) {
    const std::string name = std::to_string(number);
    if (fs::exists("/tmp/.X" + name + "-lock") || fs::exists("/tmp/.X11-unix/X" + name)) continue;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return {};
    server.emplace(
        std::vector<std::string>{"/usr/bin/Xvfb", ":" + name, "-displayfd", std::to_string(fds[1]),
                                 "-nolisten", "tcp", "-screen", "0", "1024x768x24"},
        std::vector<std::string>{}, -1, SIGTERM, fds[1]);
    close(fds[1]);
    std::string ready;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 5000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') ready += c;
    close(fds[0]);
    if (ready == name) return ":" + name;
    server.reset();  // taken meanwhile, or it failed: the next number
  }
  return {};
}

// The value below which the share q of the values lie.
double Quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

double Median(const std::vector<double>& v) {
  return Quantile(v, 0.5);
}

}  // namespace

void StartupRatio(const std::string& buildDir, int runs,
                  const std::vector<std::string>& otherBuilds) {
  std::optional<Child> xvfb;
  std::string display = getenv("DISPLAY") != nullptr ? getenv("DISPLAY") : "";
  if (display.empty() && access("/usr/bin/Xvfb", X_OK) == 0) display = StartXvfb(xvfb);
  if (display.empty()) {
    std::printf("start-up: no display and no Xvfb (Debian package xvfb): not measured\n");
    return;
  }

  char pattern[] = "/tmp/zv-start-XXXXXX";
  const fs::path dir = mkdtemp(pattern);
  // The yardstick is the design twin: the bare window with the two designed faces. The bare
  // window shows what the faces cost.
  std::vector<std::string> bare = {(fs::path(buildDir) / "bare_window").string()};
  std::vector<std::string> twin = {(fs::path(buildDir) / "design_twin").string()};
  // Each build in a folder of its own, with the shipped profile and a modem that answers
  // the initialisation at once, as a real one does within a few ms.
  struct Subject {
    std::string build;
    std::vector<std::string> program;
    std::vector<double> times, ratios, toFirst, idleMb, idleMore, peakMore;
  };
  std::vector<Subject> subjects;
  std::vector<std::unique_ptr<Child>> modems;
  std::vector<std::string> builds = {buildDir};
  builds.insert(builds.end(), otherBuilds.begin(), otherBuilds.end());
  for (std::size_t i = 0; i < builds.size(); ++i) {
    const fs::path folder = dir / std::to_string(i);
    fs::create_directory(folder);
    fs::copy_file(fs::path(builds[i]) / "zi-virizadered", folder / "zi-virizadered");
    fs::copy_file(fs::path(ZV_SOURCE_DIR) / "profiles/Demo.TK", folder / "Dralvent.INI");
    modems.push_back(std::make_unique<Child>(
        std::vector<std::string>{(fs::path(buildDir) / "modemsim").string(), "--link",
                                 folder / "COM1", "--log", folder / "modemsim.log"},
        std::vector<std::string>{}, -1));
    for (int k = 0; k < 200 && !fs::exists(folder / "COM1"); ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    subjects.push_back({builds[i], {(folder / "zi-virizadered").string()}, {}, {}, {}, {}, {}, {}});
  }
  {
    zv::TSettings settings;
    zv::TStringList variables;
    zv::TStringList functions;
    zv::LoadSettingsFrom(dir / "0" / "Dralvent.INI", settings, variables, functions);
    for (int i = 0; i < functions.Count(); ++i)
      bare.push_back(zv::SplitEntry(functions.Strings(i), true));
    twin.insert(twin.end(), bare.begin() + 1, bare.end());
  }

  std::vector<double> bareTimes, bareIdleMb, twinTimes, twinIdleMb;
  for (const Subject& s : subjects) (void)StartToWindow(s.program, display);  // warm-up
  (void)StartToWindow(bare, display);
  (void)StartToWindow(twin, display);
  for (int i = 0; i < runs; ++i) {
    const auto bareStart = StartToWindow(bare, display);
    const auto b = StartToWindow(twin, display);
    if (!b || !bareStart) continue;
    bareTimes.push_back(bareStart->ms);
    bareIdleMb.push_back(bareStart->idleKb / 1024);
    twinTimes.push_back(b->ms);
    twinIdleMb.push_back(b->idleKb / 1024);
    std::optional<double> first;
    for (Subject& s : subjects) {
      const auto a = StartToWindow(s.program, display);
      if (!a) continue;
      s.times.push_back(a->ms);
      s.ratios.push_back(a->ms / b->ms);
      if (!first) first = a->ms;
      s.toFirst.push_back(*first / a->ms);
      s.idleMb.push_back(a->idleKb / 1024);
      s.idleMore.push_back((a->idleKb - b->idleKb) / 1024);
      s.peakMore.push_back((a->peakKb - b->peakKb) / 1024);
    }
  }
  if (twinTimes.empty()) {
    std::printf("start-up: no window was shown on %s: not measured\n", display.c_str());
  } else {
    std::printf(
        "start-up, process start -> window painted on %s; bare Qt window of the same size and "
        "lines: median %.1f ms, resident memory 300 ms after the first paint %.2f MB; its "
        "design twin, which draws the designed faces (the yardstick): %.1f ms, %.2f MB\n",
        display.c_str(), Median(bareTimes), Median(bareIdleMb), Median(twinTimes),
        Median(twinIdleMb));
    for (const Subject& s : subjects) {
      std::printf(
          "  %s: median %.1f ms; ratio to the twin, median of %zu pairs: %.3f, middle half of "
          "the pairs %.3f to %.3f (target <= 1.05); idle %.2f MB, minus the twin, median of "
          "the pairs: %.2f MB (target <= 0.5), at the peak %.2f MB",
          s.build.c_str(), Median(s.times), s.ratios.size(), Median(s.ratios),
          Quantile(s.ratios, 0.25), Quantile(s.ratios, 0.75), Median(s.idleMb), Median(s.idleMore),
          Median(s.peakMore));
      if (&s != &subjects.front())
        std::printf("; this build's time to this one's, median: %.3f", Median(s.toFirst));
      std::printf("\n");
    }
  }
  modems.clear();
  fs::remove_all(dir);
}
