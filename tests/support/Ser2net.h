#pragma once
// The serial port server as a child process: ser2net on 127.0.0.1 with one accepter of
// each kind (a raw tcp one and a telnet(rfc2217) one) on free ports, both onto the one
// device, its output in DIR/ser2net.out. Stopped when the object goes, on every path.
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

// A TCP port on 127.0.0.1 that nothing listens on right now.
inline int FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  if (s >= 0) ::close(s);
  return port;
}

// True when something listens on the port (it cannot be bound any more).
inline bool Listening(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool taken =
      ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno == EADDRINUSE;
  ::close(s);
  return taken;
}

class Ser2net {
 public:
  // line: the device's settings in ser2net's words ("9600n81"), which the raw accepter
  // keeps and the telnet one starts from.
  Ser2net(const std::string& dir, const std::string& device, const std::string& line = "9600n81")
      : tcpPort_(FreePort()), telnetPort_(FreePort()) {
    while (telnetPort_ == tcpPort_) telnetPort_ = FreePort();
    const std::string config = dir + "/ser2net.yaml";
    std::ofstream(config) << "connection: &raw\n"
                          << "  accepter: tcp,127.0.0.1," << tcpPort_ << "\n"
                          << "  connector: serialdev," << device << "," << line << ",local\n"
                          << "connection: &telnet\n"
                          << "  accepter: telnet(rfc2217),tcp,127.0.0.1," << telnetPort_ << "\n"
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
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!Ready() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  ~Ser2net() { Stop(); }
  Ser2net(const Ser2net&) = delete;
  Ser2net& operator=(const Ser2net&) = delete;

  bool Ready() const { return pid_ > 0 && Listening(tcpPort_) && Listening(telnetPort_); }
  int TcpPort() const { return tcpPort_; }
  int TelnetPort() const { return telnetPort_; }
  std::string TcpAddress() const { return "tcp://127.0.0.1:" + std::to_string(tcpPort_); }
  std::string TelnetAddress() const { return "rfc2217://127.0.0.1:" + std::to_string(telnetPort_); }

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
  int tcpPort_;
  int telnetPort_;
  pid_t pid_ = -1;
};

}  // namespace zv::test
