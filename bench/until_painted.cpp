// until_painted COMMAND [ARG...]: starts COMMAND with QT_LOGGING_RULES="zv.start=true" and
// kills it once it has written "window shown" to standard error, so that a timer of
// whole processes (/usr/bin/time -v, hyperfine) times a start up to the first paint and
// sees its peak memory; the program or a yardstick (bare_window, design_twin) alike. Exit
// code 0 then; 1 when no window was painted within 10 s or COMMAND could not be started.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: until_painted COMMAND [ARG...]\n", stderr);
    return 2;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return 1;
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    setenv("QT_LOGGING_RULES", "zv.start=true", 1);
    dup2(fds[1], STDERR_FILENO);
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  close(fds[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::string seen;
  bool shown = false;
  while (!shown) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    pollfd p{fds[0], POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char buffer[512];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<std::size_t>(n));
    shown = seen.find("window shown") != std::string::npos;
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  if (!shown) std::fprintf(stderr, "until_painted: no window from %s\n", argv[1]);
  return shown ? 0 : 1;
}
