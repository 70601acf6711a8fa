#pragma once
// The real program, copied into a fresh directory of its own (it reads and writes its
// profile beside itself) and run there headless, every run bounded by a timeout.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/TempDir.h"

namespace zv::test {

struct RunResult {
  int exitCode = -1;  // -1 when it did not exit normally
  int signal = 0;     // the signal that ended it, 0 when none did
  bool timedOut = false;
  std::string out;
  std::string err;
  double seconds = 0;
};

// How a process is started: execveat(execDir, execPath) with argv0 and args, in cwd, with
// QT_QPA_PLATFORM=offscreen and the changes of env (a variable without a value is unset).
struct Launch {
  int execDir = AT_FDCWD;
  std::string execPath;  // argv0 when empty
  std::string argv0;
  std::vector<std::string> args;
  std::string cwd = "/";
  int cwdDir = -1;  // instead of cwd when set
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  std::function<void(pid_t)> whileRunning;                     // called every few milliseconds
  std::function<void(pid_t, const std::string& err)> onError;  // each time stderr grows
  std::optional<std::pair<uid_t, gid_t>> user;  // run as this user, without other groups
  int errFd = -1;  // the child's standard error instead of a pipe into RunResult::err
};

// Runs it to its end, killed after timeout; its output, exit code and time.
inline RunResult RunProcess(const Launch& launch, std::chrono::milliseconds timeout) {
  int outPipe[2];
  int errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe");
  // Everything the child needs is made before the fork.
  std::vector<std::string> argv0{launch.argv0};
  argv0.insert(argv0.end(), launch.args.begin(), launch.args.end());
  std::vector<char*> argv;
  for (auto& a : argv0) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string execPath = launch.execPath.empty() ? launch.argv0 : launch.execPath;
  // The child's environment too: a child of a process with threads (a test's, ASan's)
  // may find an allocator's lock held at the fork, and setenv would wait on it forever.
  std::vector<std::pair<std::string, std::optional<std::string>>> changes = {
      {"QT_QPA_PLATFORM", "offscreen"}};
  changes.insert(changes.end(), launch.env.begin(), launch.env.end());
  std::vector<std::string> envStrings;
  for (char** e = environ; *e != nullptr; ++e) envStrings.emplace_back(*e);
  for (const auto& [name, value] : changes) {
    std::erase_if(envStrings, [&](const std::string& v) { return v.rfind(name + "=", 0) == 0; });
    if (value) envStrings.push_back(name + "=" + *value);
  }
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    dup2(outPipe[1], STDOUT_FILENO);
    dup2(launch.errFd >= 0 ? launch.errFd : errPipe[1], STDERR_FILENO);
    const rlimit noCore{0, 0};  // a signal that dumps core leaves no file behind
    setrlimit(RLIMIT_CORE, &noCore);
    if (launch.user &&
        (setgroups(0, nullptr) != 0 ||
         setresgid(launch.user->second, launch.user->second, launch.user->second) != 0 ||
         setresuid(launch.user->first, launch.user->first, launch.user->first) != 0))
      _exit(125);
    if ((launch.cwdDir >= 0 ? fchdir(launch.cwdDir) : chdir(launch.cwd.c_str())) != 0) _exit(126);
    execveat(launch.execDir, execPath.c_str(), argv.data(), envp.data(), 0);
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);

  RunResult result;
  const auto deadline = start + timeout;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  if (launch.errFd >= 0) {
    close(errPipe[0]);
    fds[1].fd = -1;
    open = 1;
  }
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    if (launch.whileRunning) launch.whileRunning(pid);
    const int most = launch.whileRunning ? 5 : static_cast<int>(left.count());
    if (poll(fds, 2, std::min(most, static_cast<int>(left.count()))) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
        if (i == 1 && launch.onError) launch.onError(pid, result.err);
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& f : fds)
    if (f.fd >= 0) close(f.fd);
  // Closed pipes do not mean an ended process: the wait is bounded as well.
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    usleep(1000);
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!result.timedOut && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (!result.timedOut && WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

class ProgramCopy {
 public:
  ProgramCopy() {
    std::filesystem::copy_file(std::string(ZV_BINARY_DIR) + "/zi-virizadered", Program());
  }

  const TempDir& Dir() const { return dir_; }
  std::string Program() const { return dir_.Path("zi-virizadered"); }
  // Names in the directory besides the program itself.
  std::vector<std::string> Files() const {
    std::vector<std::string> names = dir_.Names();
    std::erase(names, std::string("zi-virizadered"));
    return names;
  }

  // Runs the program with args on the offscreen platform, or with a display that no
  // server answers (staleDisplay), with the variables of vars besides; killed after
  // timeout.
  RunResult Run(const std::vector<std::string>& args,
                std::chrono::milliseconds timeout = std::chrono::seconds(20),
                bool staleDisplay = false,
                const std::vector<std::pair<std::string, std::string>>& vars = {}) const {
    Launch launch;
    launch.argv0 = Program();
    launch.args = args;
    launch.cwd = dir_.Dir();
    if (staleDisplay)
      launch.env = {
          {"QT_QPA_PLATFORM", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"DISPLAY", ":87"}};
    for (const auto& [name, value] : vars) launch.env.emplace_back(name, value);
    return RunProcess(launch, timeout);
  }

 private:
  TempDir dir_;
};

}  // namespace zv::test
