// modemsim: a Hayes modem on a pseudo-terminal, for trying the program without a modem
// and for its end-to-end tests. It links the terminal where the program looks for its
// port (DIR/COMn) and answers AT commands until it is stopped.
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "LinkedPty.h"
#include "ports/PortDevice.h"
#include "profile/AtomicFile.h"
#include "text/ByteEscape.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const char* const kUsage =
    "usage: modemsim --link DIR/COMn [options]\n"
    "Acts as a Hayes modem on a pseudo-terminal until SIGTERM or SIGINT; logs every line\n"
    "it receives and every answer, with the time, to standard output.\n"
    "  --link PATH         symbolic link to create for the pseudo-terminal (required)\n"
    "  --log FILE          log received lines there instead of standard output\n"
    "  --pause-ms N        length of a ',' pause in a dial string (default 2000)\n"
    "  --no-carrier-ms N   wait after dialling without ';' before NO CARRIER (default 3000)\n"
    "  --silent            never answer, not even with an echo\n"
    "  --ok-text TEXT      answer TEXT instead of OK\n"
    "  --delay-ms N        wait N ms before each answer\n"
    "  --garbage           send random bytes before each answer\n"
    "  --flood N           send N bytes without a carriage return after each command\n"
    "  --hangup-after N    close the terminal after N lines and exit, like a pulled adapter\n"
    "                      (the link stays behind, pointing nowhere)\n"
    "  --help, --version   this text, the version\n";

struct Options {
  std::string link;
  std::string log;
  int pauseMs = 2000;
  int noCarrierMs = 3000;
  bool silent = false;
  std::string okText = "OK";
  int delayMs = 0;
  bool garbage = false;
  int flood = 0;
  int hangupAfter = 0;
};

// Carries a signal into the poll loop of main: the handler writes a byte to [1], and poll waits on
// [0] beside the terminal. The byte stays in the pipe, so a signal that arrives between two polls
// is not lost.
int signalPipe[2] = {-1, -1};

void OnSignal(int) {
  const char c = 's';
  // write is among the few calls allowed in a signal handler; logging or tidying up here would not
  // be.
  [[maybe_unused]] const ssize_t n = write(signalPipe[1], &c, 1);
}

std::optional<int> Number(const char* text) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  // Takes whole decimal numbers from 0 to 100000000. end == text catches an empty text, *end a
  // tail as in "12x", and errno a value too large for long, which is why it is cleared before the
  // call.
  if (errno != 0 || end == text || *end != '\0' || v < 0 || v > 100000000) return std::nullopt;
  return static_cast<int>(v);
}

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // Steps i onto the value, so the loop does not read it as an option. The next parameter is
    // taken whatever it looks like, even when it starts with "--".
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    auto number = [&](int& out) {
      const char* v = value();
      const auto n = v ? Number(v) : std::nullopt;
      if (n) out = *n;
      return n.has_value();
    };
    if (a == "--link") {
      const char* v = value();
      if (!v) return false;
      o.link = v;
    } else if (a == "--log") {
      const char* v = value();
      if (!v) return false;
      o.log = v;
    } else if (a == "--ok-text") {
      const char* v = value();
      if (!v) return false;
      o.okText = v;
    } else if (a == "--pause-ms") {
      if (!number(o.pauseMs)) return false;
    } else if (a == "--no-carrier-ms") {
      if (!number(o.noCarrierMs)) return false;
    } else if (a == "--delay-ms") {
      if (!number(o.delayMs)) return false;
    } else if (a == "--flood") {
      if (!number(o.flood)) return false;
    } else if (a == "--hangup-after") {
      if (!number(o.hangupAfter)) return false;
    } else if (a == "--silent") {
      o.silent = true;
    } else if (a == "--garbage") {
      o.garbage = true;
    } else {
      return false;
    }
  }
  return !o.link.empty();
}

class Modem {
 public:
  Modem(const Options& options, int master, FILE* log)
      : o_(options), master_(master), log_(log), random_(std::random_device{}()) {}

  // Handles the bytes that came from the program.
  void Received(std::string_view bytes) {
    for (char c : bytes) {
      // The echo comes before the byte is handled, so "ATE0" is still echoed in full with its
      // carriage return; the change shows from the next line on.
      if (!o_.silent && echo_) Send(std::string(1, c));
      if (c == '\r') {
        Line(line_);
        line_.clear();
      } else if (c == '\b' || c == 0x7F) {
        if (!line_.empty()) line_.pop_back();
      } else if (c != '\n' && line_.size() < 255) {
        // Line feeds are dropped, and so is whatever follows the 255th character of a line; the
        // line still ends at its carriage return.
        line_ += c;
      }
    }
  }

  // Sends what is due; returns the milliseconds until the next output, or -1.
  int Tick() {
    const auto now = Clock::now();
    // Looking at the front is enough because due_ is ordered by time: answers share one fixed
    // delay, and the one kind that waits longer, a dial's end, is erased before a newer line
    // queues its answer.
    while (!due_.empty() && due_.front().at <= now) {
      Send(due_.front().bytes);
      due_.pop_front();
    }
    if (due_.empty()) return -1;
    const auto wait = std::chrono::duration_cast<milliseconds>(due_.front().at - now).count();
    // The cast cuts off fractions: 2.7 ms become 2, and poll would return before the output is
    // due. With the 1 added it waits 3.
    return static_cast<int>(wait) + 1;
  }

  int Lines() const { return lines_; }

  void Log(char direction, std::string_view text) {
    const auto wall = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(wall);
    const auto ms =
        std::chrono::duration_cast<milliseconds>(wall.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &tm);
    // Escaped as the program's line trace escapes, so the two read side by side.
    const std::string shown = zv::EscapeBytes(text);
    std::fprintf(log_, "%s.%03d %c %s\n", stamp, static_cast<int>(ms), direction, shown.c_str());
    std::fflush(log_);
  }

  // Output goes out as fast as the terminal takes it; what does not fit now waits for
  // room (a flood of a megabyte takes a while). Bytes the program misses while its port
  // is closed are lost when it opens the port again, as they would be on a real line.
  void Send(const std::string& bytes) {
    pending_.append(bytes);
    Flush();
  }

  void Flush() {
    while (sent_ < pending_.size()) {
      const std::size_t chunk = std::min<std::size_t>(pending_.size() - sent_, 4096);
      const ssize_t n = write(master_, pending_.data() + sent_, chunk);
      // A full terminal makes the non-blocking write fail; the rest stays in pending_ from sent_
      // on. Other errors are treated the same way.
      if (n <= 0) break;
      sent_ += static_cast<std::size_t>(n);
    }
    // The buffer is emptied only once all of it is written; until then sent_ moves forward, which
    // spares shifting a long flood after every chunk.
    if (sent_ == pending_.size()) {
      pending_.clear();
      sent_ = 0;
    }
  }

  // Room is asked of poll only while this holds; an idle terminal has room nearly all the time and
  // would wake the loop without pause.
  bool Pending() const { return sent_ < pending_.size(); }

 private:
  struct Output {
    Clock::time_point at;
    std::string bytes;
    bool dial;  // the end of a dial, which a new line aborts
  };

  void Answer(std::string_view result, milliseconds after = milliseconds(0), bool dial = false) {
    if (o_.silent) return;
    std::string bytes;
    if (o_.garbage) {
      std::uniform_int_distribution<int> length(1, 12);
      std::uniform_int_distribution<int> byte(1, 255);
      for (int i = length(random_); i > 0; --i) {
        int b = byte(random_);
        // The garbage must not contain a line end, or the program would see an additional line
        // instead of a spoiled start before the answer.
        if (b == '\r' || b == '\n') b = '?';
        bytes += static_cast<char>(b);
      }
    }
    bytes += "\r\n";
    bytes += result;
    bytes += "\r\n";
    // Logged when queued, not when sent: the time stamp leaves out the delay, and a dial result
    // that a new line aborts has already been logged.
    Log('>', result);
    due_.push_back({Clock::now() + after + milliseconds(o_.delayMs), std::move(bytes), dial});
  }

  void Line(const std::string& raw) {
    // Empty lines and lines that are no command count too, so --hangup-after 3 is reached by three
    // carriage returns.
    ++lines_;
    Log('<', raw);
    // A new line ends a dial still in progress, as a key press does on a real modem.
    std::erase_if(due_, [](const Output& out) { return out.dial; });
    if (!o_.silent && o_.flood > 0) Send(std::string(static_cast<std::size_t>(o_.flood), 'x'));
    std::string line;
    for (char c : raw) {
      // Spaces go and letters become capitals, so "at dt 12" is read as "ATDT12" and the parsers
      // below need to know one form only.
      if (c != ' ') line += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // An empty line gets no answer, whereas a bare "AT" passes an empty command list to Commands
    // and is answered with the OK text.
    if (line.empty()) return;
    if (line.size() < 2 || line.compare(0, 2, "AT") != 0) {
      Answer("ERROR");
      return;
    }
    Commands(std::string_view(line).substr(2));
  }

  static int Digits(std::string_view s, std::size_t& i) {
    int n = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
      // The cap keeps a long run of digits from overflowing int; all digits are still stepped
      // over. No digit at all gives 0, so "ATE" turns the echo off like "ATE0".
      n = std::min(n * 10 + (s[i] - '0'), 9999);
      ++i;
    }
    return n;
  }

  void Reset() { echo_ = true; }

  void Commands(std::string_view s) {
    // What ATI and AT&V tell, answered before the OK of their line.
    std::vector<std::string> told;
    std::size_t i = 0;
    while (i < s.size()) {
      const char c = s[i++];
      switch (c) {
        case 'E':
          echo_ = Digits(s, i) != 0;
          break;
        case 'I':
          told.push_back(Digits(s, i) == 3 ? "modemsim " MODEMSIM_VERSION : "modemsim");
          break;
        case 'Z':
          Digits(s, i);
          Reset();
          break;
        case 'H':
        case 'X':
        case 'L':
        case 'M':
        case 'Q':
        case 'V':
          Digits(s, i);
          break;
        case 'S': {
          Digits(s, i);
          if (i < s.size() && s[i] == '=') {
            ++i;
            Digits(s, i);
          } else if (i < s.size() && s[i] == '?') {
            ++i;
          } else {
            Answer("ERROR");
            return;
          }
          break;
        }
        case '&': {
          if (i >= s.size()) {
            Answer("ERROR");
            return;
          }
          const char what = s[i++];
          if (what == 'F') {
            Reset();
          } else if (what == 'V') {
            told.push_back("ACTIVE PROFILE:");
            told.push_back(echo_ ? "E1 Q0 V1 X4 &C1 &D2" : "E0 Q0 V1 X4 &C1 &D2");
          } else if (what != 'C' && what != 'D' && what != 'K' && what != 'W') {
            Answer("ERROR");
            return;
          }
          Digits(s, i);
          break;
        }
        case 'D':
          Dial(s.substr(i));
          return;
        default:
          Answer("ERROR");
          return;
      }
    }
    for (const std::string& line : told) Answer(line);
    Answer(o_.okText);
  }

  // Checks the whole number before anything is queued, then turns its commas into waiting time.
  // With the default times, "T0,,12;" answers OK after 2 x 2000 = 4000 ms; without the ";" NO
  // CARRIER follows after 4000 + 3000 = 7000 ms. A ";" anywhere but at the end is an error.
  void Dial(std::string_view number) {
    int pauses = 0;
    bool stay = false;
    for (std::size_t i = 0; i < number.size(); ++i) {
      const char c = number[i];
      if (c == ',') {
        ++pauses;
      } else if (c == ';' && i + 1 == number.size()) {
        stay = true;
      } else if (!std::isdigit(static_cast<unsigned char>(c)) &&
                 std::string_view("TPW*#ABCD!@-()").find(c) == std::string_view::npos) {
        Answer("ERROR");
        return;
      }
    }
    // Multiplied as long long, because a line full of commas with the longest allowed pause
    // exceeds int.
    const milliseconds dialling(static_cast<long long>(pauses) * o_.pauseMs);
    if (stay) {
      Answer(o_.okText, dialling, true);
    } else {
      Answer("NO CARRIER", dialling + milliseconds(o_.noCarrierMs), true);
    }
  }

  // A reference, not a copy: the options must outlive the modem, as those in main do.
  const Options& o_;
  std::string pending_;  // output not yet taken by the terminal, from sent_ on
  std::size_t sent_ = 0;
  int master_;
  FILE* log_;
  std::mt19937 random_;
  bool echo_ = true;
  std::string line_;
  int lines_ = 0;
  std::deque<Output> due_;
};

// A pseudo-terminal keeps its exclusive flag (TIOCEXCL) while its master is open, also
// after the process that set it died (kill -9): a UART or a USB adapter drops it at its
// last close. So does the simulator, once no process but itself has the terminal open.
void DropExclusiveAfterLastClose(const zv::LinkedPty& pty, Modem& modem) {
  int exclusive = 0;
  if (ioctl(pty.Slave(), TIOCGEXCL, &exclusive) != 0 || exclusive == 0) return;
  if (zv::FindOpenHolder(pty.SlaveName(), "/proc", getpid())) return;
  if (ioctl(pty.Slave(), TIOCNXCL) == 0) modem.Log('-', "exclusive flag dropped at the last close");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::fputs("modemsim " MODEMSIM_VERSION "\n", stdout);
    return 0;
  }
  Options o;
  if (!ParseOptions(argc, argv, o)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  FILE* log = stdout;
  if (!o.log.empty()) {
    log = std::fopen(o.log.c_str(), "a");
    if (log == nullptr) {
      std::fprintf(stderr, "modemsim: cannot write %s: %s\n", o.log.c_str(), std::strerror(errno));
      return 1;
    }
  }

  zv::LinkedPty pty(o.link);
  if (!pty.Ready()) {
    std::fprintf(stderr, "modemsim: %s\n", pty.Error().c_str());
    return 1;
  }
  const int master = pty.Master();

  if (pipe(signalPipe) != 0) return 1;
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);

  std::printf("modemsim: ready %s -> %s\n", o.link.c_str(), pty.SlaveName().c_str());
  std::fflush(stdout);

  Modem modem(o, master, log);
  // Every close of the terminal by another process, its end included.
  const zv::UniqueFd closes(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (closes.Valid()) inotify_add_watch(closes.Get(), pty.SlaveName().c_str(), IN_CLOSE);
  bool hungUp = false;
  for (;;) {
    const short events = static_cast<short>(POLLIN | (modem.Pending() ? POLLOUT : 0));
    pollfd fds[3] = {{master, events, 0}, {signalPipe[0], POLLIN, 0}, {closes.Get(), POLLIN, 0}};
    const int r = poll(fds, 3, modem.Tick());
    if (r < 0 && errno != EINTR) break;
    if (fds[1].revents & POLLIN) break;
    if (fds[2].revents & POLLIN) {
      alignas(inotify_event) char seen[4096];
      while (read(closes.Get(), seen, sizeof seen) > 0) {
      }
      DropExclusiveAfterLastClose(pty, modem);
    }
    if (fds[0].revents & POLLOUT) modem.Flush();
    if (fds[0].revents & POLLIN) {
      char buf[512];
      const ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) modem.Received(std::string_view(buf, static_cast<std::size_t>(n)));
    } else if (fds[0].revents & (POLLHUP | POLLERR)) {
      // Cannot happen while our slave descriptor is open; wait instead of spinning.
      poll(nullptr, 0, 50);
    }
    if (o.hangupAfter > 0 && modem.Lines() >= o.hangupAfter) {
      modem.Tick();
      modem.Log('-', "hang-up");
      hungUp = true;
      break;
    }
  }
  pty.CloseMaster();
  pty.CloseSlave();
  // A pulled adapter leaves a link that points nowhere; a stopped simulator tidies up.
  if (!hungUp) pty.Unlink();
  if (log != stdout) std::fclose(log);
  return 0;
}
