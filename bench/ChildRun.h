#pragma once
// The program of a folder run headless, its output thrown away: its wall and CPU time.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace bench {

struct ChildRun {
  double wall;
  double cpu;
};

// Runs dir/zi-virizadered on Qt's offscreen platform with the arguments.
inline ChildRun RunProgram(const std::string& dir, std::vector<std::string> args) {
  using Clock = std::chrono::steady_clock;
  const auto t0 = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    std::string exe = dir + "/zi-virizadered";
    std::vector<char*> argv{exe.data()};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  rusage u{};
  wait4(pid, &status, 0, &u);
  return {std::chrono::duration<double>(Clock::now() - t0).count(),
          static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
              static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6};
}

}  // namespace bench
