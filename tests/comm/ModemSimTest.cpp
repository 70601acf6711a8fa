#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "comm/PosixCommDriver.h"
#include "comm/ZelComm.h"

namespace zv {
namespace {

using namespace std::chrono_literals;

// modemsim as a child process, its standard output read through a pipe.
class ModemSim {
 public:
  ModemSim(const std::string& link, std::vector<std::string> options) : link_(link) {
    int out[2];
    if (pipe(out) != 0) return;
    std::vector<std::string> args = {ZV_BINARY_DIR "/modemsim", "--link", link};
    args.insert(args.end(), options.begin(), options.end());
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    ::close(out[1]);
    out_ = out[0];
    fcntl(out_, F_SETFL, O_NONBLOCK);
  }

  ~ModemSim() {
    Stop();
    if (out_ >= 0) ::close(out_);
  }

  // Waits for the text in the output; false when it does not come in time.
  bool WaitFor(std::string_view text, std::chrono::milliseconds most) {
    const auto end = std::chrono::steady_clock::now() + most;
    while (output_.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[1024];
      const ssize_t n = ::read(out_, buf, sizeof buf);
      if (n <= 0) return false;
      output_.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }

  // Stops it with SIGTERM; its exit status, or -1 when it had to be killed.
  int Stop() {
    if (pid_ <= 0) return status_;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 300; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return status_;
      }
      std::this_thread::sleep_for(10ms);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return status_ = -1;
  }

  // Waits for it to end on its own.
  bool Exited(std::chrono::milliseconds most) {
    const auto end = std::chrono::steady_clock::now() + most;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
      }
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  const std::string& Output() const { return output_; }
  int Status() const { return status_; }

 private:
  std::string link_;
  pid_t pid_ = -1;
  int out_ = -1;
  int status_ = -1;
  std::string output_;
};

void Pump(const std::function<bool()>& done, std::chrono::milliseconds most) {
  const auto end = std::chrono::steady_clock::now() + most;
  while (!done() && std::chrono::steady_clock::now() < end) {
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(5ms);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

class ModemSimTest : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> options) {
    sim = std::make_unique<ModemSim>(link, std::move(options));
    ASSERT_TRUE(sim->WaitFor("modemsim: ready " + link + " -> /dev/pts/", 5s)) << sim->Output();
  }

  // One exchange as the program makes it: a fresh component, open, write, watch, close.
  std::string Exchange(std::string_view line, std::string_view until,
                       std::chrono::milliseconds most = 3s) {
    TZelComm comm(driver);
    comm.SetPort(1);
    std::string got;
    comm.SetOnReceive([&](TZelComm& sender, std::uint16_t count) {
      for (std::uint16_t i = 0; i < count; ++i) {
        char c;
        sender.Read(&c, 1);
        got += c;
      }
    });
    if (!comm.Open()) return "open failed: " + comm.TakeLastError();
    comm.Write(line.data(), static_cast<std::uint16_t>(line.size()));
    Pump([&] { return got.find(until) != std::string::npos; }, most);
    const std::string error = comm.TakeLastError();
    comm.Close();
    return error.empty() ? got : got + "[" + error + "]";
  }

  QTemporaryDir dir;
  std::string link = dir.path().toStdString() + "/COM1";
  PosixCommDriver driver{dir.path().toStdString()};
  std::unique_ptr<ModemSim> sim;
};

TEST_F(ModemSimTest, AnswersTheInitialisationWithEchoAndOk) {
  Start({});
  EXPECT_EQ(Exchange("AT&FX3\r", "OK\r\n"), "AT&FX3\r\r\nOK\r\n");
  EXPECT_TRUE(sim->WaitFor("< AT&FX3\n", 2s)) << sim->Output();
  EXPECT_EQ(sim->Stop(), 0);
  struct stat st {};
  EXPECT_NE(lstat(link.c_str(), &st), 0) << "the link goes when modemsim stops";
}

struct ExchangeCase {
  const char* line;
  const char* answer;
};

void PrintTo(const ExchangeCase& c, std::ostream* os) {
  *os << c.line;
}

class ModemSimCommandTest : public ModemSimTest,
                            public ::testing::WithParamInterface<ExchangeCase> {};

TEST_P(ModemSimCommandTest, AnswersLikeAHayesModem) {
  Start({"--pause-ms", "20", "--no-carrier-ms", "50"});
  const std::string line = std::string(GetParam().line) + "\r";
  const std::string want = line + "\r\n" + GetParam().answer + "\r\n";
  EXPECT_EQ(Exchange(line, std::string(GetParam().answer) + "\r\n"), want);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ModemSimCommandTest,
    ::testing::Values(ExchangeCase{"AT", "OK"}, ExchangeCase{"at", "OK"}, ExchangeCase{"ATZ", "OK"},
                      ExchangeCase{"AT&F", "OK"}, ExchangeCase{"ATX4", "OK"},
                      ExchangeCase{"ATE1", "OK"}, ExchangeCase{"ATH", "OK"},
                      ExchangeCase{"ATH0", "OK"}, ExchangeCase{"AT&FX3E1", "OK"},
                      ExchangeCase{"ATS7=30", "OK"}, ExchangeCase{"ATDT**21*1234#;", "OK"},
                      ExchangeCase{"ATDP,,99;", "OK"}, ExchangeCase{"ATDT123", "NO CARRIER"},
                      ExchangeCase{"ATDT12X3;", "ERROR"}, ExchangeCase{"ATY", "ERROR"},
                      ExchangeCase{"AT&Q", "ERROR"}, ExchangeCase{"HELLO", "ERROR"},
                      ExchangeCase{"ATS7", "ERROR"}));

TEST_F(ModemSimTest, KeepsWorkingAcrossReopensAndTurnsEchoOff) {
  Start({"--pause-ms", "10"});
  EXPECT_EQ(Exchange("ATE0\r", "OK\r\n"), "ATE0\r\r\nOK\r\n");
  EXPECT_EQ(Exchange("ATDT,1;\r", "OK\r\n"), "\r\nOK\r\n");
  EXPECT_EQ(Exchange("ATE1\r", "OK\r\n"), "\r\nOK\r\n");
  EXPECT_EQ(Exchange("AT\r", "OK\r\n"), "AT\r\r\nOK\r\n");
  EXPECT_TRUE(sim->WaitFor("< ATDT,1;\n", 2s)) << sim->Output();
}

TEST_F(ModemSimTest, ANewLineAbortsADial) {
  Start({"--pause-ms", "5000"});
  TZelComm comm(driver);
  comm.SetPort(1);
  std::string got;
  comm.SetOnReceive([&](TZelComm& sender, std::uint16_t count) {
    std::string bytes(count, '\0');
    sender.Read(bytes.data(), count);
    got += bytes;
  });
  ASSERT_TRUE(comm.Open());
  comm.Write("ATDT,,1;\r", 9);
  comm.Write("ATH\r", 4);
  Pump([&] { return got.find("OK\r\n") != std::string::npos; }, 3s);
  EXPECT_EQ(got, "ATDT,,1;\rATH\r\r\nOK\r\n");
}

TEST_F(ModemSimTest, OkTextAndDelayAndFloodAndGarbage) {
  Start({"--ok-text", "ok", "--delay-ms", "50", "--flood", "150"});
  EXPECT_EQ(Exchange("AT\r", "ok\r\n"), "AT\r" + std::string(150, 'x') + "\r\nok\r\n");
  sim->Stop();
  Start({"--garbage"});
  const std::string got = Exchange("AT\r", "\r\nOK\r\n");
  ASSERT_GT(got.size(), 3u + 6u);
  EXPECT_EQ(got.substr(0, 3), "AT\r");
  EXPECT_EQ(got.substr(got.size() - 6), "\r\nOK\r\n");
  EXPECT_EQ(got.substr(3, got.size() - 9).find_first_of("\r\n"), std::string::npos);
}

TEST_F(ModemSimTest, SilentNeverAnswers) {
  Start({"--silent"});
  EXPECT_EQ(Exchange("AT\r", "OK", 300ms), "");
  EXPECT_TRUE(sim->WaitFor("< AT\n", 2s)) << sim->Output();
}

TEST_F(ModemSimTest, HangingUpLikeAPulledAdapterGivesErrorsNotAHang) {
  Start({"--hangup-after", "1", "--log", dir.path().toStdString() + "/sim.log"});
  TZelComm comm(driver);
  comm.SetPort(1);
  int reports = 0;
  comm.SetOnReceive([&](TZelComm&, std::uint16_t) { ++reports; });
  ASSERT_TRUE(comm.Open());
  comm.Write("AT\r", 3);
  ASSERT_TRUE(sim->Exited(3s));
  EXPECT_EQ(sim->Status(), 0);
  Pump([] { return false; }, 100ms);
  comm.Write("ATH\r", 4);
  EXPECT_EQ(comm.TakeLastError(), "I/O error during communication with parallel device.");
  comm.Close();
  EXPECT_FALSE(comm.Open());
  EXPECT_EQ(comm.TakeLastError(), "Device identifier is invalid or unsupported");
}

}  // namespace
}  // namespace zv
