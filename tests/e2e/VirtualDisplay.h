#pragma once
// An X server of the test's own (Xvfb) on a free display number, for runs of the real
// program that need a display.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace zv::test {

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

}  // namespace zv::test
