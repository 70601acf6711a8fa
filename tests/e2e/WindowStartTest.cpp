// The start of the real window on a display of the test's own, against modemsim: the
// start notice while the modem is initialised, gone when the window shows (none when the
// modem answers at once), and what the
// status line says of the initialisation, a port failure among it, read from the traces
// zv.start and zv.status.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "Program.h"
#include "profile/AtomicFile.h"
#include "support/DisplayServer.h"
#include "support/ModemSim.h"

namespace zv {
namespace {

// Picks the whole lines that begin with "zv." out of the program's standard error. What Qt or a
// sanitizer writes between them falls away, so the tests can count lines exactly and address them
// by index. A last piece without a newline is left out, since a line is taken only once its end is
// found.
std::vector<std::string> TraceLines(const std::string& err) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = err.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = err.substr(start, end - start);
    if (line.rfind("zv.", 0) == 0) lines.push_back(line);
  }
  return lines;
}

// The status line's messages among them, without the category.
std::vector<std::string> Status(const std::vector<std::string>& lines) {
  std::vector<std::string> status;
  // "zv.status: " is 11 characters long, so "zv.status: Modem bereit" becomes "Modem bereit";
  // zv.start lines are passed over.
  for (const std::string& line : lines)
    if (line.rfind("zv.status: ", 0) == 0) status.push_back(line.substr(11));
  return status;
}

// Follows one link only, as the program's messages show it, and gives an empty string when there
// is no link to read. readlink writes no terminating zero, so the string is built from the
// returned length.
std::string LinkTarget(const std::string& link) {
  char buffer[4096];
  const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// Each test prepares COM1 in the program's directory, by a ModemSim or a link of its own, and only
// then calls Start, which runs the copy there and returns its trace.
class WindowStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so the tests may rely on a display being
    // there.
    if (display.Display().empty()) GTEST_SKIP() << "no Xvfb";
    program.Dir().Write("Dralvent.INI",
                        "[Allgemein]\r\nName=Linie\r\nCom=1\r\nModemInit=ATE0\r\nWaitStart=0\r\n"
                        "WaitNumber=100\r\n[Funktionen]\r\nRuf=12\r\n");
  }

  // The program's trace lines from its start until its window was shown; then it is ended.
  // maps: where to keep what it had mapped at that moment (/proc/PID/maps).
  std::vector<std::string> Start(const std::vector<std::string>& args = {},
                                 std::optional<std::pair<uid_t, gid_t>> user = std::nullopt,
                                 std::string* maps = nullptr) {
    test::Launch launch;
    launch.argv0 = program.Program();
    launch.args = args;
    launch.cwd = program.Dir().Dir();
    launch.user = user;
    // RunProcess applies these after its own offscreen default, so xcb replaces it. C.UTF-8 keeps
    // the system's error texts in English, which the expected messages quote, and a variable with
    // nullopt is removed from the inherited environment.
    launch.env = {{"QT_QPA_PLATFORM", "xcb"},
                  {"DISPLAY", display.Display()},
                  {"LC_ALL", "C.UTF-8"},
                  {"XDG_RUNTIME_DIR", std::nullopt},
                  {"QT_LOGGING_RULES", "zv.start=true;zv.status=true"}};
    // onError is called with all of standard error so far each time it grows, so the marker is
    // found even when it arrives in two reads; the flag keeps later calls from signalling again.
    bool ended = false;
    launch.onError = [&](pid_t pid, const std::string& err) {
      if (!ended && err.find("zv.start: window shown") != std::string::npos) {
        ended = true;
        // Read before the signal, because the mappings are gone once the process has ended.
        if (maps != nullptr) {
          std::ifstream file("/proc/" + std::to_string(pid) + "/maps");
          maps->assign(std::istreambuf_iterator<char>(file), {});
        }
        kill(pid, SIGTERM);
      }
    };
    // RunProcess goes on reading until the pipes close, so lines written after the signal are
    // still returned. The exit code is not checked, as a shown window means an end by SIGTERM.
    const test::RunResult r = test::RunProcess(launch, std::chrono::seconds(20));
    EXPECT_FALSE(r.timedOut) << r.err;
    return TraceLines(r.err);
  }

  test::XServer display;
  test::ProgramCopy program;
};

// A modem that takes its time with the answer.
TEST_F(WindowStartTest, TheNoticeStandsUntilTheWindowShowsAndTheLineSaysTheModemIsReady) {
  const test::ModemSim sim(program.Dir().Dir(), {"--pause-ms", "0", "--delay-ms", "400"});
  ASSERT_TRUE(sim.Ready());
  const std::string where = "COM1 → " + LinkTarget(sim.Link());
  const std::vector<std::string> lines = Start();
  ASSERT_EQ(lines.size(), 5u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0], "zv.status: Modem wird initialisiert … (" + where + ")");
  EXPECT_EQ(lines[1], "zv.start: notice shown");
  // The terminal's number and the time differ from run to run, so a pattern stands for them; "OK
  // nach 0,4 s" fits, with a decimal comma and one digit on each side.
  EXPECT_TRUE(std::regex_match(lines[2], std::regex("zv\\.status: Modem bereit \\(COM1 → "
                                                    "/dev/pts/[0-9]+\\): ATE0 → OK nach "
                                                    "[0-9],[0-9] s")))
      << lines[2];
  EXPECT_EQ(lines[3], "zv.start: notice closed");
  EXPECT_EQ(lines[4], "zv.start: window shown");
}

TEST_F(WindowStartTest, AModemThatAnswersAtOnceShowsNoNotice) {
  const test::ModemSim sim(program.Dir().Dir(), {"--pause-ms", "0"});
  ASSERT_TRUE(sim.Ready());
  const std::vector<std::string> lines = Start();
  // The slow modem's five lines without "notice shown" and "notice closed" leave three.
  ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[1].rfind("zv.status: Modem bereit", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2], "zv.start: window shown");
}

// udev and libacl serve the device chooser: a start that needs neither loads neither.
TEST_F(WindowStartTest, AStartLoadsNotTheChoosersLibraries) {
  const test::ModemSim sim(program.Dir().Dir(), {"--pause-ms", "0"});
  ASSERT_TRUE(sim.Ready());
  std::string maps;
  const std::vector<std::string> lines = Start({}, std::nullopt, &maps);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "zv.start: window shown");
  // Shows that the mappings were really read; with an empty text the searches below would succeed
  // without proving anything.
  ASSERT_NE(maps.find("libQt6Widgets.so"), std::string::npos) << maps;
  for (const char* library : {"libudev.so", "libacl.so"})
    EXPECT_EQ(maps.find(library), std::string::npos) << library << " in\n" << maps;
}

TEST_F(WindowStartTest, ADanglingLinkSaysHowToBindADevice) {
  const std::string link = program.Dir().Path("COM1");
  // No ModemSim here: the link itself exists but its target does not, so opening it fails with
  // ENOENT.
  ASSERT_EQ(symlink(program.Dir().Path("gone").c_str(), link.c_str()), 0);
  const std::vector<std::string> status = Status(Start());
  ASSERT_EQ(status.size(), 2u) << ::testing::PrintToString(status);
  EXPECT_EQ(status[1],
            "Nicht gesendet: COM1 (" + link + " → " + program.Dir().Path("gone") +
                " (fehlt)) lässt sich nicht öffnen: No such file or directory. Abhilfe: "
                "mit „Anschluss …“ ein Gerät für COM1 wählen (oder ln -sfn /dev/ttyUSB0 " +
                link + ")");
}

TEST_F(WindowStartTest, APortHeldByAnotherProgramNamesIt) {
  const test::ModemSim sim(program.Dir().Dir(), {"--pause-ms", "0"});
  ASSERT_TRUE(sim.Ready());
  // The lock belongs to this open descriptor, so it must stay open until Start has returned.
  // O_CLOEXEC keeps the started program from inheriting it.
  UniqueFd held(::open(sim.Link().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_EQ(flock(held.Get(), LOCK_EX | LOCK_NB), 0);
  std::string self;
  // The kernel's own name for this process, cut to 15 characters, so a longer test binary's name
  // is expected in its short form.
  std::getline(std::ifstream("/proc/self/comm"), self);
  const std::vector<std::string> status = Status(Start());
  ASSERT_EQ(status.size(), 2u) << ::testing::PrintToString(status);
  EXPECT_EQ(status[1], "Nicht gesendet: COM1 (" + sim.Link() + " → " + LinkTarget(sim.Link()) +
                           ") lässt sich nicht öffnen: Resource temporarily unavailable. Belegt "
                           "von Prozess " +
                           std::to_string(getpid()) + " (" + self + ")");
}

// A user outside the device's group: the line names the group, read from the device.
TEST_F(WindowStartTest, APortTheUserMayNotOpenNamesTheGroupToJoin) {
  const passwd* nobody = getpwnam("nobody");
  const group* dialout = getgrnam("dialout");
  // Root is needed to give the terminal to another group and to start the program as nobody.
  if (geteuid() != 0 || nobody == nullptr || dialout == nullptr)
    GTEST_SKIP() << "needs root, nobody and dialout";
  const test::ModemSim sim(program.Dir().Dir(), {"--pause-ms", "0"});
  ASSERT_TRUE(sim.Ready());
  const std::string terminal = LinkTarget(sim.Link());
  // With root as owner, group dialout and mode 0660, nobody is left with no access: RunProcess
  // drops the supplementary groups and sets only nobody's own group.
  ASSERT_EQ(chown(terminal.c_str(), 0, dialout->gr_gid), 0);
  ASSERT_EQ(chmod(terminal.c_str(), 0660), 0);
  // The child changes to nobody before it enters the directory and executes the program, so others
  // need to search and read it; a failed chdir would end the child with 126.
  ASSERT_EQ(chmod(program.Dir().Dir().c_str(), 0755), 0);
  const std::vector<std::string> status =
      Status(Start({}, std::make_pair(nobody->pw_uid, nobody->pw_gid)));
  ASSERT_EQ(status.size(), 2u) << ::testing::PrintToString(status);
  EXPECT_EQ(status[1], "Nicht gesendet: COM1 (" + sim.Link() + " → " + terminal +
                           ") lässt sich nicht öffnen: Permission denied. Abhilfe: der Gruppe "
                           "dialout beitreten (sudo usermod -aG dialout $USER) und neu anmelden");
}

TEST_F(WindowStartTest, BatchModeShowsNoNotice) {
  const test::ModemSim sim(program.Dir().Dir(), {"--pause-ms", "0"});
  ASSERT_TRUE(sim.Ready());
  // Replaces the profile from SetUp.
  program.Dir().Write("Dralvent.INI",
                      "[Allgemein]\r\nCom=1\r\nWaitModemInit=100\r\nWaitStart=0\r\n");
  // No window is shown, so Start never sends its signal and the run has to end by itself within
  // the 20 seconds.
  const std::vector<std::string> lines = Start({"S", "1"});
  EXPECT_TRUE(lines.empty()) << ::testing::PrintToString(lines);
}

}  // namespace
}  // namespace zv
