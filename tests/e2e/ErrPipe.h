#pragma once
// A pipe for a program's standard error, whose read end the test holds: read, left
// unread (stalled) or closed (a reader that goes away).
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace zv::test {

class ErrPipe {
 public:
  ErrPipe() {
    if (pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
  }
  ~ErrPipe() {
    for (const int fd : fds_)
      if (fd >= 0) close(fd);
  }
  ErrPipe(const ErrPipe&) = delete;
  ErrPipe& operator=(const ErrPipe&) = delete;

  bool Ready() const { return fds_[0] >= 0; }
  int WriteEnd() const { return fds_[1]; }
  // The program's end is the only writer left.
  void CloseWriteEnd() { CloseEnd(1); }
  // A reader that goes away, as head does after its lines.
  void CloseReadEnd() { CloseEnd(0); }

  // Fills the pipe, so that the next write into it blocks until someone reads.
  std::size_t Fill() {
    const int flags = fcntl(fds_[1], F_GETFL);
    fcntl(fds_[1], F_SETFL, flags | O_NONBLOCK);
    std::size_t filled = 0;
    const std::string block(4096, '.');
    for (ssize_t n = 0; (n = write(fds_[1], block.data(), block.size())) > 0;)
      filled += static_cast<std::size_t>(n);
    const std::string byte(1, '.');
    while (write(fds_[1], byte.data(), 1) == 1) ++filled;
    fcntl(fds_[1], F_SETFL, flags);
    return filled;
  }

  // Reads what is there, without waiting.
  std::string ReadAvailable() {
    std::string got;
    pollfd p{fds_[0], POLLIN, 0};
    char buffer[4096];
    while (fds_[0] >= 0 && poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0) {
      const ssize_t n = read(fds_[0], buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

  // Reads to the end, at most for `most`.
  std::string ReadAll(std::chrono::milliseconds most) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + most;
    pollfd p{fds_[0], POLLIN, 0};
    char buffer[4096];
    while (std::chrono::steady_clock::now() < end && poll(&p, 1, 50) >= 0) {
      if (p.revents == 0) continue;
      const ssize_t n = read(fds_[0], buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

 private:
  void CloseEnd(int i) {
    if (fds_[i] >= 0) close(fds_[i]);
    fds_[i] = -1;
  }

  int fds_[2];
};

}  // namespace zv::test
