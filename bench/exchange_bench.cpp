// Prints what a wait for the modem costs: CPU time per second of waiting, the delay
// from an "OK" reaching the port to the end of the wait, with the journal on and off
// side by side, the CPU of a megabyte flood,
// the same for a batch send, and the time until the main window is shown. Figures only;
// nothing is asserted. CPU figures of the watched exchange are the program's thread
// alone, without the modem's.
//
//   build/exchange_bench [runs]
#include <unistd.h>

#include <QApplication>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildRun.h"
#include "LinkedPty.h"
#include "StartupRatio.h"
#include "comm/PosixCommDriver.h"
#include "core/CommandLine.h"
#include "core/Shared.h"
#include "journal/Journal.h"
#include "modem/ModemLink.h"
#include "ui/ErrorDisplay.h"
#include "ui/Mainf.h"

namespace {

using bench::ChildRun;
using bench::RunProgram;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// The CPU time of the calling thread alone.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A modem on a pseudo-terminal in a thread of its own: it reads lines ended by CR and,
// when answering, writes "OK" and notes the moment the answer went to the port.
class PtyModem {
 public:
  explicit PtyModem(const std::string& link)
      : pty_(link, {.raw = true, .nonBlocking = false}), master_(pty_.Master()) {
    thread_ = std::thread([this] { Serve(); });
  }
  ~PtyModem() {
    stop_ = true;
    pty_.CloseSlave();
    pty_.CloseMaster();
    thread_.join();
  }

  std::atomic<bool> answer{true};
  std::atomic<std::size_t> flood{0};  // bytes without a CR sent before each answer
  std::atomic<Clock::rep> answeredAt{0};

 private:
  void Serve() {
    std::string line;
    char buf[256];
    while (!stop_) {
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) {
        if (stop_) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      for (ssize_t i = 0; i < n; ++i) {
        if (buf[i] != '\r') continue;
        if (!answer) continue;
        WriteAll(std::string(flood, 'x'));
        answeredAt = Clock::now().time_since_epoch().count();
        WriteAll("\r\nOK\r\n");
      }
    }
  }

  void WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t w = write(master_, bytes.data(), bytes.size());
      if (w <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(w));
    }
  }

  zv::LinkedPty pty_;
  int master_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct Displays {
  std::string sent, response;
  zv::BoundedText<zv::limits::ReceiveLine> receiveLine;
  zv::ModemLink link;
  explicit Displays(zv::CommDriver& d)
      : link(d,
             {[this](std::string_view t) { sent = std::string(t); },
              [this](std::string_view t) { response = std::string(t); }, [this] { return sent; },
              [this] { return response; }},
             receiveLine) {}
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double Percentile90(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[(v.size() * 9) / 10];
}

void WatchedExchange(const std::string& dir, int runs) {
  PtyModem modem(dir + "/COM1");
  zv::PosixCommDriver driver(dir);
  zv::TSettings settings;
  const bool cancel = false;
  Displays d(driver);

  // The CPU of an exchange that waits 0 s and of one that waits 5 s: the difference is
  // what the waiting itself costs, the rest is opening, configuring and closing the port.
  modem.answer = false;
  auto measure = [&](std::int32_t budget, double& wall) {
    const double cpu0 = ThreadCpuSeconds();
    const auto t0 = Clock::now();
    d.link.SendAndWatch(settings, "AT\r", budget, cancel);
    wall = Seconds(Clock::now() - t0);
    return ThreadCpuSeconds() - cpu0;
  };
  double wall0 = 0;
  double wall5 = 0;
  // The first exchange pays for what is set up once; the cheapest of a few is the base.
  measure(0, wall0);
  double cpu0 = measure(0, wall0);
  for (int i = 0; i < 4; ++i) {
    double wall = 0;
    const double cpu = measure(0, wall);
    if (cpu < cpu0) {
      cpu0 = cpu;
      wall0 = wall;
    }
  }
  const double cpu5 = measure(5000, wall5);
  std::printf(
      "watched exchange, silent modem: %.4f s CPU without a wait; %.4f s CPU for %.3f s"
      " of waiting = %.5f s CPU per s of waiting (target <= 0.0005)\n",
      cpu0, cpu5 - cpu0, wall5 - wall0, (cpu5 - cpu0) / (wall5 - wall0));

  modem.answer = true;
  std::vector<double> delays;
  for (int i = 0; i < runs; ++i) {
    d.link.SendAndWatch(settings, "AT\r", 5000, cancel);
    const auto end = Clock::now().time_since_epoch().count();
    delays.push_back(static_cast<double>(end - modem.answeredAt.load()) / 1e6);
  }
  std::printf(
      "watched wait, \"OK\" at the port -> end of wait: median %.3f ms, p90 %.3f ms over %d runs "
      "(target median <= 0.2)\n",
      Median(delays), Percentile90(delays), runs);

  // A megabyte without a CR, then "OK": every byte passes through the receive handler.
  modem.flood = 1 << 20;
  double wallFlood = 0;
  const double cpuFlood = measure(60000, wallFlood);
  modem.flood = 0;
  std::printf(
      "watched exchange, 1 MiB flood without CR, then \"OK\": %.4f s CPU, %.3f s wall "
      "(target: no more CPU than before)\n",
      cpuFlood - cpu0, wallFlood);
}

// "OK" at the port until the exchange has returned, its listeners told: runs with the
// journal on and off take turns, so that both see the same machine at the same moment.
void JournalCost(const std::string& dir, int runs) {
  PtyModem modem(dir + "/COM1");
  zv::PosixCommDriver driver(dir);
  zv::TSettings settings;
  const bool cancel = false;
  Displays d(driver);
  zv::Journal journal(dir + "/");
  d.link.Listeners().Add([&journal](const zv::ExchangeOutcome& o) { journal.Told(o); });
  std::vector<double> delays[2];
  for (int i = 0; i < 2 * runs; ++i) {
    const bool on = i % 2 == 1;
    journal.SetOn(on);
    d.link.SendAndWatch(settings, "AT\r", 5000, cancel);
    const auto end = Clock::now().time_since_epoch().count();
    delays[on].push_back(static_cast<double>(end - modem.answeredAt.load()) / 1e6);
  }
  std::ifstream written(dir + "/Protokoll.txt");
  long lines = 0;
  for (std::string line; std::getline(written, line);) ++lines;
  const double added = Median(delays[1]) - Median(delays[0]);
  std::printf(
      "journal, \"OK\" at the port -> exchange returned: off median %.4f ms (p90 %.4f), on "
      "median %.4f ms (p90 %.4f), added %.4f ms per exchange of %ld lines over %d runs each "
      "(target <= 0.02)\n",
      Median(delays[0]), Percentile90(delays[0]), Median(delays[1]), Percentile90(delays[1]), added,
      runs > 0 ? lines / runs : 0, runs);
  std::filesystem::remove(dir + "/Protokoll.txt");
}

void BatchSend(const std::string& dir, const std::string& program) {
  PtyModem modem(dir + "/COM1");
  std::filesystem::copy_file(program, dir + "/zi-virizadered",
                             std::filesystem::copy_options::overwrite_existing);
  std::ofstream(dir + "/Dralvent.INI") << "[Allgemein]\r\nCom=1\r\nWaitModemInit=1000\r\n";
  // Batch D starts and ends the same way without any wait: the difference is the waiting.
  const ChildRun bare = RunProgram(dir, {"D", "1"});
  const ChildRun send = RunProgram(dir, {"-W3", "S", "123"});
  const double waited = 1.0 + 3.0 + 1.0;  // initialisation, dial line (-W3), hang-up
  std::printf(
      "batch send (S 123, waits 1 + 3 + 1 s): %.3f s wall; %.4f s CPU for %.3f s of "
      "waiting = %.4f s CPU per s of waiting (target <= 0.01)\n",
      send.wall, send.cpu - bare.cpu, send.wall - bare.wall,
      (send.cpu - bare.cpu) / (send.wall - bare.wall));
  std::printf(
      "batch send: wall time beyond the three budgets and the start-up: %.1f ms (quiet "
      "waits read no answer, so no \"OK\" ends them)\n",
      (send.wall - bare.wall - waited) * 1000);
}

// Runs events until the window system has shown the window, for at most 2 s.
void WaitUntilExposed(QWidget& window) {
  const auto deadline = Clock::now() + std::chrono::seconds(2);
  while (Clock::now() < deadline &&
         !(window.windowHandle() != nullptr && window.windowHandle()->isExposed())) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
}

void WindowShown(const std::string& dir, int runs) {
  PtyModem modem(dir + "/COM1");
  std::ofstream(dir + "/Dralvent.INI")
      << "[Allgemein]\r\nName=Bench\r\nCom=1\r\n[Funktionen]\r\nNacht=*44#\r\n";
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    zv::ParseCommandLine({}, dir + "/");
    zv::Settings = zv::TSettings{};
    zv::PosixCommDriver driver(dir);
    struct NoDialogs : zv::UserDialogs {
      std::string InputBox(std::string_view, std::string_view, std::string_view i) override {
        return std::string(i);
      }
      std::string ChooseAlternative(std::string_view, const zv::TStringList&) override {
        return {};
      }
      bool Confirm(std::string_view) override { return false; }
      void Inform(std::string_view) override {}
      std::optional<std::string> ChooseProfileFile(const std::string&) override { return {}; }
    } dialogs;
    zv::TMainForm form(dialogs, driver);
    form.FormCreate();
    form.show();
    WaitUntilExposed(form);
    times.push_back(Seconds(Clock::now() - t0) * 1000);
  }
  std::printf(
      "main window: construction + start-up (modem answers at once) -> shown: median %.1f ms, "
      "p90 %.1f ms over %d runs (target <= 150 with the process start)\n",
      Median(times), Percentile90(times), runs);
}

void ProcessStart(const std::string& dir) {
  std::vector<double> times;
  for (int i = 0; i < 5; ++i) times.push_back(RunProgram(dir, {"D", "1"}).wall * 1000);
  std::printf("process start -> profile read -> end (batch D, offscreen): median %.1f ms\n",
              Median(times));
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::string program =
      (std::filesystem::path(argv[0]).parent_path() / "zi-virizadered").string();
  QApplication app(argc, argv);
  zv::SetErrorBoxes(false);
  char pattern[] = "/tmp/zv-bench-XXXXXX";
  const std::string dir = mkdtemp(pattern);

  WatchedExchange(dir, runs);
  JournalCost(dir, std::max(runs, 200));
  BatchSend(dir, program);
  WindowShown(dir, std::min(runs, 10));
  ProcessStart(dir);
  StartupRatio(std::filesystem::path(program).parent_path().string(), std::min(runs, 15));

  std::filesystem::remove_all(dir);
  return 0;
}
