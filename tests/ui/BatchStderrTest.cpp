// Batch S's lines on standard error, while a slow reader holds up the lines said before
// them: they come out in the order the program said them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "core/CommandLine.h"
#include "core/Shared.h"
#include "support/FakeCommDriver.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"
#include "text/Diagnostics.h"
#include "ui/ErrorDisplay.h"
#include "ui/Mainf.h"

namespace zv {
namespace {

using namespace std::chrono_literals;

// Standard error into a pipe that a thread of the test reads a little at a time, from the
// moment the pipe is full, while the object lives.
class SlowStderr {
 public:
  SlowStderr() {
    if (pipe2(fds_, O_CLOEXEC) != 0) return;
    saved_ = dup(STDERR_FILENO);
    dup2(fds_[1], STDERR_FILENO);
    close(fds_[1]);
  }
  ~SlowStderr() { Finish(); }
  SlowStderr(const SlowStderr&) = delete;
  SlowStderr& operator=(const SlowStderr&) = delete;

  bool Ready() const { return saved_ >= 0; }

  // Waits until the pipe holds all it takes, at most `most`, then starts the reader.
  bool AwaitFullThenRead(std::chrono::milliseconds most) {
    const int size = fcntl(fds_[0], F_GETPIPE_SZ);
    const auto end = std::chrono::steady_clock::now() + most;
    int held = 0;
    while ((ioctl(fds_[0], FIONREAD, &held) != 0 || held < size) &&
           std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(1ms);
    reader_ = std::thread([this] {
      char buffer[512];
      for (ssize_t n = 0; (n = read(fds_[0], buffer, sizeof buffer)) > 0;) {
        got_.append(buffer, static_cast<std::size_t>(n));
        std::this_thread::sleep_for(1ms);
      }
    });
    return held >= size;
  }

  // Everything written to standard error until now, once the last of it has gone out.
  std::string Finish() {
    if (saved_ < 0) return got_;
    if (!reader_.joinable()) AwaitFullThenRead(0ms);
    diag::Flush(20s);
    dup2(saved_, STDERR_FILENO);  // the reader then sees the end
    close(saved_);
    saved_ = -1;
    reader_.join();
    close(fds_[0]);
    return got_;
  }

 private:
  int fds_[2] = {-1, -1};
  int saved_ = -1;
  std::thread reader_;
  std::string got_;
};

TEST(BatchStderrTest, ItsLinesKeepTheirOrderWhileStderrIsSlow) {
  SetErrorBoxes(false);
  test::TempDir dir;
  // The journal cannot be written, and COM1 leads nowhere: two lines, in this order, and
  // then the port's that did not open.
  ASSERT_EQ(mkdir(dir.Path("Protokoll.txt").c_str(), 0700), 0);
  ASSERT_EQ(symlink(dir.Path("gone").c_str(), dir.Path("COM1").c_str()), 0);
  dir.Write("Dralvent.INI", "[Allgemein]\r\nCom=1\r\nProtokoll=1\r\n[Funktionen]\r\nRuf=1\r\n");
  ParseCommandLine({"S", "12"}, dir.Dir() + "/");
  Settings = TSettings{};
  test::ScriptedDialogs dialogs;
  FakeCommDriver driver;
  driver.openResult = -1;
  std::string got;
  {
    TMainForm form(dialogs, driver);
    SlowStderr err;
    ASSERT_TRUE(err.Ready());
    // A long line said before holds the writer up while the reader takes it slowly.
    diag::WriteLine(std::string(200 * 1024, '.'));
    ASSERT_TRUE(err.AwaitFullThenRead(10s));
    Guarded([&] { form.FormCreate(); });
    EXPECT_TRUE(form.StartupAbandoned());
    got = err.Finish();
  }
  const std::size_t journal = got.find("Protokoll wird nicht geschrieben: ");
  const std::size_t device = got.find("COM1 hat kein Ger\xC3\xA4t (");
  const std::size_t notSent = got.find("Nichts gesendet: ");
  ASSERT_NE(journal, std::string::npos) << got.substr(got.find_first_not_of('.'));
  ASSERT_NE(device, std::string::npos) << got.substr(got.find_first_not_of('.'));
  ASSERT_NE(notSent, std::string::npos) << got.substr(got.find_first_not_of('.'));
  EXPECT_EQ(got.find_first_not_of('.'), 200u * 1024u) << "a line inside the long one";
  EXPECT_LT(journal, device);
  EXPECT_LT(device, notSent);
}

}  // namespace
}  // namespace zv
