#pragma once
// modemsim as a child process: its pseudo-terminal linked as DIR/COMn, its log in
// DIR/modemsim.log, its standard output in DIR/modemsim.out. It is stopped when the object
// goes, on every path.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace zv::test {

// One line of the simulator's log.
struct SimLine {
  int ms;          // time of day in milliseconds
  char direction;  // '<' received, '>' answered, '-' what it did
  std::string text;
};

// The local time of day in milliseconds, as the simulator stamps its log.
inline int LocalMsOfDay() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return ((tm.tm_hour * 60 + tm.tm_min) * 60 + tm.tm_sec) * 1000 + static_cast<int>(ms);
}

class ModemSim {
 public:
  ModemSim(const std::string& dir, const std::vector<std::string>& options,
           const std::string& port = "COM1")
      : link_(dir + "/" + port), log_(dir + "/modemsim.log"), out_(dir + "/modemsim.out") {
    // Everything the child needs is made before the fork: it only redirects and execs.
    std::vector<std::string> args = {ZV_BINARY_DIR "/modemsim", "--link", link_, "--log", log_};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_ = fork();
    if (pid_ == 0) {
      if (out >= 0) dup2(out, 1);
      execv(argv[0], argv.data());
      _exit(127);
    }
    if (out >= 0) ::close(out);
    // Ready when the link leads to the terminal; a loaded machine may take seconds.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    struct stat st {};
    while (pid_ > 0 && ::stat(link_.c_str(), &st) != 0 && !Exited(std::chrono::milliseconds(0)) &&
           std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  ~ModemSim() { Stop(); }
  ModemSim(const ModemSim&) = delete;
  ModemSim& operator=(const ModemSim&) = delete;

  bool Ready() const {
    struct stat st {};
    return pid_ > 0 && ::stat(link_.c_str(), &st) == 0;
  }
  const std::string& Link() const { return link_; }

  // Stops it with SIGTERM, with SIGKILL when it does not end within 3 s; its exit status,
  // -1 when it did not exit by itself.
  int Stop() {
    if (pid_ <= 0) return status_;
    kill(pid_, SIGTERM);
    if (Exited(std::chrono::seconds(3))) return status_;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return status_ = -1;
  }

  // Waits for it to end on its own.
  bool Exited(std::chrono::milliseconds most) {
    if (pid_ <= 0) return true;
    const auto end = std::chrono::steady_clock::now() + most;
    for (;;) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
      }
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // The exit status once it has ended, else -1.
  int Status() const { return status_; }

  // What it wrote to its standard output.
  std::string Output() const {
    std::ifstream in(out_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Waits until its standard output holds the text; false when it does not come in time.
  bool WaitFor(const std::string& text, std::chrono::milliseconds most) const {
    const auto end = std::chrono::steady_clock::now() + most;
    while (Output().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  std::vector<SimLine> Log() const {
    std::ifstream in(log_);
    std::vector<SimLine> lines;
    const std::regex pattern(R"((\d\d):(\d\d):(\d\d)\.(\d\d\d) (.) (.*))");
    std::string s;
    while (std::getline(in, s)) {
      std::smatch m;
      if (!std::regex_match(s, m, pattern)) continue;
      const int ms = ((std::stoi(m[1]) * 60 + std::stoi(m[2])) * 60 + std::stoi(m[3])) * 1000 +
                     std::stoi(m[4]);
      lines.push_back({ms, m[5].str()[0], m[6]});
    }
    return lines;
  }

  // The lines it received, in order.
  std::vector<SimLine> Received() const {
    std::vector<SimLine> got;
    for (const SimLine& l : Log())
      if (l.direction == '<') got.push_back(l);
    return got;
  }

  // The lines received once there are at least n, or all there are when the time is up.
  std::vector<SimLine> AwaitReceived(std::size_t n, std::chrono::milliseconds most) const {
    const auto end = std::chrono::steady_clock::now() + most;
    auto got = Received();
    while (got.size() < n && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      got = Received();
    }
    return got;
  }

 private:
  std::string link_;
  std::string log_;
  std::string out_;
  pid_t pid_ = -1;
  int status_ = -1;
};

// A modemsim on DIR/COM1 that answers without its pause, unless the options, which come
// after, give one.
inline std::unique_ptr<ModemSim> PromptModem(const std::string& dir,
                                             std::vector<std::string> options = {}) {
  options.insert(options.begin(), {"--pause-ms", "0"});
  return std::make_unique<ModemSim>(dir, options);
}

// The texts of the lines.
inline std::vector<std::string> Texts(const std::vector<SimLine>& lines) {
  std::vector<std::string> texts;
  for (const SimLine& l : lines) texts.push_back(l.text);
  return texts;
}

}  // namespace zv::test
