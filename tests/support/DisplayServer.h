#pragma once
// Display servers of a test's own: Xvfb on a free display number, weston's headless
// backend, each a child in a process group of its own with its output to /dev/null.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/TempDir.h"

namespace zv::test {

// What a program needs in its environment to reach a server; nullopt removes a variable.
using DisplayEnv = std::vector<std::pair<std::string, std::optional<std::string>>>;

// A server process, ended with its own children when the object goes.
class ServerProcess {
 public:
  ServerProcess() = default;
  ~ServerProcess() { End(); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Starts argv; env is set in the child only, keep is a descriptor the child keeps.
  void Start(std::vector<std::string> argv,
             const std::vector<std::pair<std::string, std::string>>& env = {}, int keep = -1) {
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

  bool Running() const { return pid_ > 0; }

  // Dies as a crashed server would, without a word to its clients.
  void Crash() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  // Polite first, so that a server removes its socket and lock; killed after a while.
  void End() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waitpid(pid_, nullptr, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        Crash();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// The line a server started by process writes to the pipe's reading end fd once it takes
// connections; the pipe is closed.
inline std::string ReadAnnounced(const ServerProcess& process, int fd) {
  std::string got;
  char c = 0;
  pollfd p{fd, POLLIN, 0};
  while (process.Running() && poll(&p, 1, 30000) == 1 && read(fd, &c, 1) == 1 && c != '\n')
    got += c;
  close(fd);
  return got;
}

class DisplayServer {
 public:
  DisplayServer() = default;
  virtual ~DisplayServer() = default;
  DisplayServer(const DisplayServer&) = delete;
  DisplayServer& operator=(const DisplayServer&) = delete;

  virtual DisplayEnv Env() const = 0;
  bool Started() const { return started_; }
  // The server dies as a crashed one would.
  virtual void Crash() { process_.Crash(); }

 protected:
  bool started_ = false;
  ServerProcess process_;
};

// Xvfb on a free display number of its own, away from the low numbers where desktop
// sessions, other users' servers and their leftovers live; a number that another server
// takes meanwhile is passed over. Xvfb writes the number to a pipe once it takes
// connections (-displayfd); extra: further arguments, such as the screen's size. Its
// socket and lock go with it, also when it was made to crash.
class XServer : public DisplayServer {
 public:
  explicit XServer(const std::vector<std::string>& extra = {}) {
    constexpr int kFirst = 200, kSpread = 3000, kTries = 100;  // below FrozenDisplay's 4000
    const int start = kFirst + static_cast<int>(getpid() % kSpread);
    for (int i = 0; i < kTries && !started_; ++i) {
      const int number = kFirst + (start - kFirst + i * 37) % kSpread;
      if (Occupied(number)) continue;
      TryStart(number, extra);
    }
  }
  ~XServer() override {
    process_.End();
    RemoveLeftovers();
  }

  void Crash() override {
    DisplayServer::Crash();
    RemoveLeftovers();
  }

  // ":N"; empty when none started.
  const std::string& Display() const { return display_; }
  DisplayEnv Env() const override {
    return {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", display_}, {"WAYLAND_DISPLAY", std::nullopt}};
  }

 private:
  static std::string Lock(int n) { return "/tmp/.X" + std::to_string(n) + "-lock"; }
  static std::string Socket(int n) { return "/tmp/.X11-unix/X" + std::to_string(n); }
  static bool Occupied(int n) {
    struct stat st {};
    return ::lstat(Lock(n).c_str(), &st) == 0 || ::lstat(Socket(n).c_str(), &st) == 0;
  }

  void TryStart(int number, const std::vector<std::string>& extra) {
    int numberPipe[2];
    if (pipe2(numberPipe, O_CLOEXEC) != 0) return;
    std::vector<std::string> argv = {"/usr/bin/Xvfb", ":" + std::to_string(number),
                                     "-displayfd",    std::to_string(numberPipe[1]),
                                     "-nolisten",     "tcp"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    process_.Start(std::move(argv), {}, numberPipe[1]);
    close(numberPipe[1]);
    const std::string got = ReadAnnounced(process_, numberPipe[0]);
    if (got == std::to_string(number)) {
      started_ = true;
      number_ = number;
      display_ = ":" + got;
    } else {
      process_.End();  // another server took the number first
    }
  }

  // What a server that could not clean up after itself leaves; only ours.
  void RemoveLeftovers() const {
    if (number_ < 0 || process_.Running()) return;
    for (const std::string& path : {Socket(number_), Lock(number_)}) {
      struct stat st {};
      if (::lstat(path.c_str(), &st) == 0 && st.st_uid == geteuid()) ::unlink(path.c_str());
    }
  }

  int number_ = -1;
  std::string display_;
};

// weston's headless backend, its socket in a runtime folder of the test's own.
class WaylandServer : public DisplayServer {
 public:
  WaylandServer() {
    using namespace std::chrono_literals;
    chmod(runtime_.Dir().c_str(), 0700);
    process_.Start({"/usr/bin/weston", "--backend=headless-backend.so", "--socket=zv-test",
                    "--no-config", "--idle-time=0"},
                   {{"XDG_RUNTIME_DIR", runtime_.Dir()}});
    const auto end = std::chrono::steady_clock::now() + 10s;
    struct stat st {};
    while (process_.Running() && std::chrono::steady_clock::now() < end &&
           ::stat(runtime_.Path("zv-test").c_str(), &st) != 0)
      std::this_thread::sleep_for(10ms);
    started_ = process_.Running() && S_ISSOCK(st.st_mode);
  }
  // Ended before its runtime folder goes.
  ~WaylandServer() override { process_.End(); }

  DisplayEnv Env() const override {
    return {{"QT_QPA_PLATFORM", "wayland"},
            {"XDG_RUNTIME_DIR", runtime_.Dir()},
            {"WAYLAND_DISPLAY", "zv-test"},
            {"DISPLAY", std::nullopt}};
  }

 private:
  TempDir runtime_;
};

}  // namespace zv::test
