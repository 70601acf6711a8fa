#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <future>
#include <string>

#include "text/Diagnostics.h"

namespace zv {
namespace {

using namespace std::chrono_literals;

// Standard error into a pipe of the test's own while the object lives.
class StderrPipe {
 public:
  StderrPipe() {
    if (pipe2(fds_, O_CLOEXEC) != 0) return;
    saved_ = dup(STDERR_FILENO);
    dup2(fds_[1], STDERR_FILENO);
    close(fds_[1]);
    fds_[1] = -1;
  }
  ~StderrPipe() {
    // What is still on its way goes into the pipe, not into the test's own output.
    Drain();
    diag::Flush(5s);
    Drain();
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    if (fds_[0] >= 0) close(fds_[0]);
  }
  StderrPipe(const StderrPipe&) = delete;
  StderrPipe& operator=(const StderrPipe&) = delete;

  // Fills the pipe: the next write into it blocks until the test reads.
  std::size_t Fill() {
    const int flags = fcntl(STDERR_FILENO, F_GETFL);
    fcntl(STDERR_FILENO, F_SETFL, flags | O_NONBLOCK);
    std::size_t filled = 0;
    while (write(STDERR_FILENO, ".", 1) == 1) ++filled;
    fcntl(STDERR_FILENO, F_SETFL, flags);
    return filled;
  }

  // Everything in the pipe now.
  std::string Drain() {
    std::string got;
    if (fds_[0] < 0) return got;
    pollfd p{fds_[0], POLLIN, 0};
    char buffer[4096];
    while (poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0) {
      const ssize_t n = read(fds_[0], buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

  // Reads until the text has come, at most for `most`.
  std::string ReadUntil(const std::string& text, std::chrono::milliseconds most) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + most;
    while (got.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
      got += Drain();
      usleep(1000);
    }
    return got;
  }

  // No reader any more: a write fails with EPIPE.
  void CloseReader() {
    close(fds_[0]);
    fds_[0] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
  int saved_ = -1;
};

TEST(DiagnosticsTest, LinesComeOutWholeAndInOrder) {
  StderrPipe err;
  for (int i = 0; i < 1000; ++i) diag::WriteLine("line " + std::to_string(i));
  ASSERT_TRUE(diag::Flush(5s));
  std::string want;
  for (int i = 0; i < 1000; ++i) want += "line " + std::to_string(i) + "\n";
  EXPECT_EQ(err.Drain(), want);
}

TEST(DiagnosticsTest, AStalledReaderHoldsUpNoWriterAndLearnsWhatWasDropped) {
  StderrPipe err;
  const std::size_t filled = err.Fill();
  const std::string line(999, 'x');
  constexpr int kLines = 2 * diag::kQueueBytes / 1000;
  // Written from a thread of the test's own, so that a write that blocks fails the test
  // instead of holding it up.
  auto writing = std::async(std::launch::async, [&] {
    for (int i = 0; i < kLines; ++i) diag::WriteLine(line);
    return diag::Flush(10ms);
  });
  ASSERT_EQ(writing.wait_for(10s), std::future_status::ready) << "a write blocked";
  EXPECT_FALSE(writing.get()) << "nothing could go out";

  // Once the reader reads again, what was kept comes out in order, each gap marked by a
  // note of its size, then what follows. Where the gaps fall depends on when the writer
  // took its share of the queue; together, lines and gaps are every line written.
  std::string got = err.ReadUntil(".", 5s);
  diag::WriteLine("after");
  got += err.ReadUntil("after\n", 5s);
  ASSERT_EQ(got.find_first_not_of('.'), filled);
  std::string_view out = std::string_view(got).substr(filled);
  ASSERT_TRUE(out.ends_with("after\n")) << out.substr(out.size() - 200);
  out.remove_suffix(6);
  const std::string notePrefix = "(";
  const std::string noteSuffix = " bytes of diagnostics dropped: standard error did not keep up)";
  std::size_t kept = 0;
  std::size_t dropped = 0;
  int notes = 0;
  while (!out.empty()) {
    const std::size_t end = out.find('\n');
    ASSERT_NE(end, std::string_view::npos) << "a line cut off";
    const std::string_view shown = out.substr(0, end);
    out.remove_prefix(end + 1);
    if (shown == line) {
      ++kept;
      continue;
    }
    ASSERT_TRUE(shown.starts_with(notePrefix) && shown.ends_with(noteSuffix)) << shown;
    ++notes;
    dropped += std::stoul(std::string(shown.substr(1, shown.size() - 1 - noteSuffix.size())));
  }
  EXPECT_GT(kept, 0u);
  EXPECT_GE(notes, 1);
  EXPECT_EQ(dropped % (line.size() + 1), 0u);
  EXPECT_EQ(kept + dropped / (line.size() + 1), static_cast<std::size_t>(kLines));
}

TEST(DiagnosticsTest, AReaderThatIsGoneCostsTheLinesAndNothingElse) {
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  {
    StderrPipe err;
    err.CloseReader();
    for (int i = 0; i < 100; ++i) diag::WriteLine("line " + std::to_string(i));
    EXPECT_TRUE(diag::Flush(5s));
  }
  std::signal(SIGPIPE, previous);
}

}  // namespace
}  // namespace zv
