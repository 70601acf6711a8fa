#pragma once
// The far sides of network ports for the tests: the serial port server as a child
// process, ser2net on 127.0.0.1 (or ::1) with one accepter of each kind (a raw tcp one and
// a telnet(rfc2217) one) on free ports, both onto the one device, its output in
// DIR/ser2net.out, stopped when the object goes on every path; and a far side that
// never answers.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace zv::test {

// The loopback address of a family, 127.0.0.1 or ::1, with a port.
struct Loopback {
  explicit Loopback(bool ipv6, int port = 0) : v6(ipv6) {
    if (v6) {
      a6.sin6_family = AF_INET6;
      a6.sin6_addr = in6addr_loopback;
      a6.sin6_port = htons(static_cast<std::uint16_t>(port));
    } else {
      a4.sin_family = AF_INET;
      a4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a4.sin_port = htons(static_cast<std::uint16_t>(port));
    }
  }
  sockaddr* Address() {
    return v6 ? reinterpret_cast<sockaddr*>(&a6) : reinterpret_cast<sockaddr*>(&a4);
  }
  socklen_t Length() const { return v6 ? sizeof a6 : sizeof a4; }
  int Port() const { return ntohs(v6 ? a6.sin6_port : a4.sin_port); }

  bool v6;
  sockaddr_in a4{};
  sockaddr_in6 a6{};
};

// A TCP port on the loopback address that nothing listens on right now.
inline int FreePort(bool v6 = false) {
  Loopback a(v6);
  const int s = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  socklen_t len = a.Length();
  int port = 0;
  if (s >= 0 && ::bind(s, a.Address(), a.Length()) == 0 && ::getsockname(s, a.Address(), &len) == 0)
    port = a.Port();
  if (s >= 0) ::close(s);
  return port;
}

// True when something listens on the port (it cannot be bound any more).
inline bool Listening(bool v6, int port) {
  Loopback a(v6, port);
  const int s = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool taken = ::bind(s, a.Address(), a.Length()) != 0 && errno == EADDRINUSE;
  ::close(s);
  return taken;
}

// A socket on 127.0.0.1 that listens and never answers: a connect succeeds, and nothing
// ever comes back.
class SilentListener {
 public:
  SilentListener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
    Loopback a(false);
    socklen_t len = a.Length();
    ::bind(fd_, a.Address(), a.Length());
    ::listen(fd_, 8);
    ::getsockname(fd_, a.Address(), &len);
    port_ = a.Port();
  }
  ~SilentListener() {
    for (int c : accepted_) ::close(c);
    ::close(fd_);
  }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  std::string Address(const char* scheme) const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_);
  }
  // How many connections have come so far.
  int Connections() {
    for (int c; (c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) accepted_.push_back(c);
    return static_cast<int>(accepted_.size());
  }

 private:
  int fd_;
  int port_ = 0;
  std::vector<int> accepted_;
};

class Ser2net {
 public:
  // line: the device's settings in ser2net's words ("9600n81"), which the raw accepter
  // keeps and the telnet one starts from.
  Ser2net(const std::string& dir, const std::string& device, const std::string& line = "9600n81",
          bool v6 = false)
      : v6_(v6) {
    // A port found free may be taken before the server binds it (the kernel hands the
    // same range to outgoing connections), and the server then waits without it: such a
    // start is given up and made again on other ports.
    for (int attempt = 0; attempt < 4 && !Ready(); ++attempt) {
      Stop();
      tcpPort_ = FreePort(v6);
      telnetPort_ = FreePort(v6);
      while (telnetPort_ == tcpPort_) telnetPort_ = FreePort(v6);
      Start(dir, device, line, std::chrono::seconds(attempt < 3 ? 5 : 15));
    }
  }

  ~Ser2net() { Stop(); }
  Ser2net(const Ser2net&) = delete;
  Ser2net& operator=(const Ser2net&) = delete;

  bool Ready() const { return pid_ > 0 && Listening(v6_, tcpPort_) && Listening(v6_, telnetPort_); }
  int TcpPort() const { return tcpPort_; }
  int TelnetPort() const { return telnetPort_; }
  std::string TcpAddress() const { return "tcp://" + Host() + ":" + std::to_string(tcpPort_); }
  std::string TelnetAddress() const {
    return "rfc2217://" + Host() + ":" + std::to_string(telnetPort_);
  }

  // Stops it with SIGTERM, with SIGKILL when it does not end within 3 s.
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (waitpid(pid_, nullptr, WNOHANG) != pid_) {
      if (std::chrono::steady_clock::now() >= end) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
  }

 private:
  std::string Host() const { return v6_ ? "[::1]" : "127.0.0.1"; }

  // Starts the server on the two ports and waits at most that long until both listen.
  void Start(const std::string& dir, const std::string& device, const std::string& line,
             std::chrono::seconds most) {
    const char* host = v6_ ? "::1" : "127.0.0.1";
    const std::string config = dir + "/ser2net.yaml";
    std::ofstream(config) << "connection: &raw\n"
                          << "  accepter: tcp," << host << "," << tcpPort_ << "\n"
                          << "  connector: serialdev," << device << "," << line << ",local\n"
                          << "connection: &telnet\n"
                          << "  accepter: telnet(rfc2217),tcp," << host << "," << telnetPort_
                          << "\n"
                          << "  connector: serialdev," << device << "," << line << ",local\n";
    std::vector<std::string> args = {"/usr/sbin/ser2net", "-n", "-u", "-c", config, "-P",
                                     dir + "/ser2net.pid"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out = dir + "/ser2net.out";
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_ = fork();
    if (pid_ == 0) {
      if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
      }
      execv(argv[0], argv.data());
      _exit(127);
    }
    if (fd >= 0) ::close(fd);
    const auto end = std::chrono::steady_clock::now() + most;
    while (!Ready() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  bool v6_;
  int tcpPort_ = 0;
  int telnetPort_ = 0;
  pid_t pid_ = -1;
};

}  // namespace zv::test
