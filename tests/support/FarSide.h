#pragma once
// A far side on 127.0.0.1 that a test scripts itself: the listening socket, and the
// answers a Telnet serial port server gives to the COM port option's requests.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <string_view>

#include "support/Ser2net.h"

namespace zv::test {

class ScriptedListener {
 public:
  ScriptedListener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    Loopback a(false);
    socklen_t len = a.Length();
    ready_ = fd_ >= 0 && ::bind(fd_, a.Address(), a.Length()) == 0 && ::listen(fd_, 4) == 0 &&
             ::getsockname(fd_, a.Address(), &len) == 0;
    port_ = a.Port();
  }
  ~ScriptedListener() {
    if (fd_ >= 0) ::close(fd_);
  }
  ScriptedListener(const ScriptedListener&) = delete;
  ScriptedListener& operator=(const ScriptedListener&) = delete;

  bool Ready() const { return ready_; }
  std::string Address(const char* scheme) const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_);
  }
  // The next connection, or -1 when none came within 5 s: a driver that never connects
  // ends the test.
  int Accept() const {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 5000) == 1 ? ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC) : -1;
  }

 private:
  int fd_;
  int port_ = 0;
  bool ready_ = false;
};

// The server's answers to the whole COM port requests (IAC SB 44 command value IAC SE)
// heard from `from` on: each the request with its command + 100, unless `holdBack` says
// that one stays unanswered (it is given the request and where it was heard). `from`
// moves past them.
inline std::string ComPortAnswers(
    const std::string& heard, std::size_t& from,
    const std::function<bool(std::string_view request, std::size_t at)>& holdBack = {}) {
  std::string answers;
  for (std::size_t at; (at = heard.find("\xFF\xFA,", from)) != std::string::npos;) {
    const std::size_t end = heard.find("\xFF\xF0", at);
    if (end == std::string::npos) break;
    std::string answer = heard.substr(at, end + 2 - at);
    from = end + 2;
    if (holdBack && holdBack(answer, at)) continue;
    answer[3] = static_cast<char>(answer[3] + 100);
    answers += answer;
  }
  return answers;
}

// Sends all of it, or as much as goes before the connection fails.
inline void SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace zv::test
