// Batch S through a local pseudo-terminal and through a real ser2net on 127.0.0.1, its raw
// tcp accepter and its telnet(rfc2217) one, side by side: rounds of the three in turn
// (the order turning each round), each run the whole program to its end, with every wait
// of the profile at 0 (what remains is the dial line's 1000 ms and the hang-up's 1000 ms).
// Prints the medians and spread of each, and each network run's ratio to the
// pseudo-terminal's run of the same round; and whether every line reached the modem.
// Figures only; nothing is asserted.
//
//   build/net_batch_bench [ROUNDS]     (15 unless given)
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildRun.h"
#include "LinkedPty.h"
#include "support/Ser2net.h"

namespace {

using Clock = std::chrono::steady_clock;

// Modems on pseudo-terminals, served by one thread: each echoes what it reads and answers
// a line ended by CR with OK, as a modem does by default, and counts the lines.
class Modems {
 public:
  explicit Modems(const std::vector<std::string>& links) : lines_(links.size()) {
    for (const std::string& link : links)
      ptys_.push_back(std::make_unique<zv::LinkedPty>(link, zv::LinkedPty::Options{}));
    thread_ = std::thread([this] { Serve(); });
  }
  ~Modems() {
    stop_ = true;
    thread_.join();
  }
  Modems(const Modems&) = delete;
  Modems& operator=(const Modems&) = delete;

  bool Ready() const {
    return std::all_of(ptys_.begin(), ptys_.end(), [](const auto& p) { return p->Ready(); });
  }
  int Lines(std::size_t modem) const { return lines_[modem].load(); }

 private:
  void Serve() {
    std::vector<pollfd> watched;
    for (const auto& p : ptys_) watched.push_back({p->Master(), POLLIN, 0});
    while (!stop_) {
      if (poll(watched.data(), watched.size(), 20) <= 0) continue;
      for (std::size_t i = 0; i < watched.size(); ++i) {
        if ((watched[i].revents & POLLIN) == 0) continue;
        char buf[512];
        const ssize_t n = read(watched[i].fd, buf, sizeof buf);
        if (n <= 0) continue;
        std::string answer(buf, static_cast<std::size_t>(n));
        for (ssize_t k = 0; k < n; ++k) {
          if (buf[k] != '\r') continue;
          ++lines_[i];
          answer += "\r\nOK\r\n";
        }
        [[maybe_unused]] const ssize_t w = write(watched[i].fd, answer.data(), answer.size());
      }
    }
  }

  std::vector<std::unique_ptr<zv::LinkedPty>> ptys_;
  std::vector<std::atomic<int>> lines_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Runs the program of the folder headless with the arguments; its wall time in seconds.
double Run(const std::string& folder, std::vector<std::string> args) {
  return bench::RunProgram(folder, std::move(args)).wall;
}

double Quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

void Print(const char* what, const std::vector<double>& v, const char* unit, double scale) {
  std::printf("%-28s median %7.3f%s  middle half %7.3f to %7.3f  range %7.3f to %7.3f\n", what,
              Quantile(v, 0.5) * scale, unit, Quantile(v, 0.25) * scale, Quantile(v, 0.75) * scale,
              Quantile(v, 0.0) * scale, Quantile(v, 1.0) * scale);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const std::filesystem::path program =
      std::filesystem::absolute(std::filesystem::path(argv[0]).parent_path() / "zi-virizadered");
  char pattern[] = "/tmp/zv-net-bench-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  const std::array<const char*, 3> kinds = {"pty", "tcp", "rfc2217"};
  for (const char* kind : kinds) {
    const std::string folder = dir + "/" + kind;
    std::filesystem::create_directory(folder);
    std::filesystem::copy_file(program, folder + "/zi-virizadered");
    std::ofstream(folder + "/Dralvent.INI")
        << "[Allgemein]\r\nCom=1\r\nWaitModemInit=0\r\nWaitStart=0\r\nWaitNumber=0\r\n"
           "WaitComma=0\r\n";
  }
  int status = 0;
  {
    Modems modems({dir + "/pty/COM1", dir + "/modem"});
    zv::test::Ser2net server(dir, dir + "/modem");
    if (!modems.Ready() || !server.Ready()) {
      std::printf("no measurement: the modems or ser2net did not start (see %s)\n", dir.c_str());
      return 1;
    }
    std::filesystem::create_symlink(server.TcpAddress(), dir + "/tcp/COM1");
    std::filesystem::create_symlink(server.TelnetAddress(), dir + "/rfc2217/COM1");

    std::array<std::vector<double>, 3> wall;
    std::array<std::vector<double>, 3> ratio;  // to the pseudo-terminal's run of the round
    std::array<int, 3> lost{};
    std::array<double, 3> now{};
    Run(dir + "/pty", {"D", "1"});  // warm-up: the program's pages in the cache
    for (int r = 0; r < rounds; ++r) {
      for (std::size_t k = 0; k < kinds.size(); ++k) {
        const std::size_t kind = (k + static_cast<std::size_t>(r)) % kinds.size();
        const std::size_t modem = kind == 0 ? 0 : 1;
        const int before = modems.Lines(modem);
        now[kind] = Run(dir + "/" + kinds[kind], {"S", "123"});
        // The hang-up's line may still be on its way through the server.
        const auto end = Clock::now() + std::chrono::seconds(2);
        while (modems.Lines(modem) < before + 3 && Clock::now() < end)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        lost[kind] += before + 3 - modems.Lines(modem);
        wall[kind].push_back(now[kind]);
      }
      for (std::size_t kind = 0; kind < kinds.size(); ++kind)
        ratio[kind].push_back(now[kind] / now[0]);
    }
    std::printf("batch S 123, every wait of the profile 0, %d rounds, ser2net on 127.0.0.1\n",
                rounds);
    for (std::size_t kind = 0; kind < kinds.size(); ++kind) {
      Print((std::string(kinds[kind]) + " wall").c_str(), wall[kind], " s", 1.0);
    }
    for (std::size_t kind = 1; kind < kinds.size(); ++kind) {
      Print((std::string(kinds[kind]) + " / pty").c_str(), ratio[kind], "x", 1.0);
    }
    for (std::size_t kind = 0; kind < kinds.size(); ++kind) {
      std::printf("%s: %d of %d lines not at the modem\n", kinds[kind], lost[kind], 3 * rounds);
      if (lost[kind] != 0) status = 2;
    }
  }
  std::filesystem::remove_all(dir);
  return status;
}
