// What Orca, a real screen reader, says of the real program on a desktop of the test's own
// (Xvfb, openbox, a session bus and an accessibility bus), driven by keys and the pointer
// as a user would: the start's initialisation, a run's outcome and a port that fails, all
// while the focus stays where it is; the displays with their values; the confirmation
// without a carriage return. The judge is Orca's debug file, polled.
#include <gtest/gtest.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "Orca.h"
#include "XInput.h"
#include "desktop/VirtualDesktop.h"
#include "e2e/Program.h"
#include "support/AtSpiBus.h"
#include "support/ModemSim.h"

namespace zv {
namespace {

using namespace std::chrono_literals;

constexpr xcb_keysym_t kTab = 0xff09, kSpace = 0x20, kReturn = 0xff0d, kEscape = 0xff1b,
                       kAlt = 0xffe9;
constexpr const char* kTitle = "ZI-Virizadered - Linie";

bool StartsWith(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0;
}

class SpokenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::Orca::Installed()) GTEST_SKIP() << "no orca";
    if (desktop.Display().empty()) GTEST_SKIP() << "no Xvfb with openbox";
    session = std::make_unique<test::AtSpiSession>(desktop.Display());
    ASSERT_FALSE(session->Address().empty()) << "no D-Bus session bus";
    input = std::make_unique<test::XInput>(desktop.Display());
  }

  void TearDown() override {
    stop = true;
    if (runner.joinable()) runner.join();
  }

  // Orca first, so that it hears the program from its start.
  void StartOrca(const std::string& settings = "") {
    orca = std::make_unique<test::Orca>(*session, settings);
    ASSERT_TRUE(orca->AwaitReady()) << "orca did not start";
  }

  void StartProgram(const std::string& profile) {
    program.Dir().Write("Dralvent.INI", profile);
    errFile = program.Dir().Path("stderr");
    runner = std::thread([this] {
      const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      test::Launch launch;
      launch.argv0 = program.Program();
      launch.cwd = program.Dir().Dir();
      launch.env = session->Env();
      launch.env.insert(launch.env.end(), {{"QT_QPA_PLATFORM", "xcb"},
                                           {"LC_ALL", "C.UTF-8"},
                                           {"QT_LOGGING_RULES", "zv.status=true"}});
      launch.errFd = err;
      std::optional<std::chrono::steady_clock::time_point> told;
      launch.whileRunning = [&](pid_t pid) {
        if (!stop) return;
        // Asked to end as by a desktop's logout; killed when it takes too long.
        if (!told) {
          told = std::chrono::steady_clock::now();
          kill(pid, SIGTERM);
        } else if (std::chrono::steady_clock::now() - *told > std::chrono::seconds(20)) {
          kill(pid, SIGKILL);
        }
      };
      test::RunProcess(launch, std::chrono::minutes(5));
      if (err >= 0) ::close(err);
    });
  }

  // The status line's messages so far.
  std::vector<std::string> Status() const {
    std::ifstream in(errFile, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
      if (StartsWith(line, "zv.status: ")) lines.push_back(line.substr(11));
    return lines;
  }

  // The first message after the first `from` that begins with start, once there is one.
  std::string AwaitStatus(std::size_t from, const std::string& start) const {
    const auto end = std::chrono::steady_clock::now() + test::kOrcaGuard;
    while (std::chrono::steady_clock::now() < end) {
      const std::vector<std::string> lines = Status();
      for (std::size_t i = from; i < lines.size(); ++i)
        if (StartsWith(lines[i], start)) return lines[i];
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "no message " << start << " in " << ::testing::PrintToString(Status());
    return {};
  }

  // Whether Orca says an utterance that begins with start, after the first `from`.
  bool AwaitSaidStarting(std::size_t from, const std::string& start,
                         std::chrono::milliseconds within = test::kOrcaGuard) const {
    return orca->Await(
        [&](const std::vector<std::string>& said) {
          for (std::size_t i = from; i < said.size(); ++i)
            if (StartsWith(said[i], start)) return true;
          return false;
        },
        within);
  }

  // Whether Orca says the whole text, after the first `from`.
  bool AwaitSaid(std::size_t from, const std::string& text) const {
    return orca->Await([&](const std::vector<std::string>& said) {
      return test::Orca::SaidSince(said, from, text);
    });
  }

  std::string Said() const { return ::testing::PrintToString(orca->Spoken()); }

  // Where the accessibility tree has the window and its labels, for a failure's message.
  std::string Labels() const {
    test::Launch launch;
    launch.argv0 = "/usr/bin/python3";
    launch.args = {"-c", R"(
import pyatspi
def walk(o):
    if o.getRoleName() in ("frame", "label"):
        e = o.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        print(o.getRoleName(), repr(o.name), e.x, e.y, e.width, e.height)
    for i in range(o.childCount):
        walk(o.getChildAtIndex(i))
d = pyatspi.Registry.getDesktop(0)
for i in range(d.childCount):
    walk(d.getChildAtIndex(i))
)"};
    launch.env = session->Env();
    const test::RunResult r = test::RunProcess(launch, 20s);
    return r.out + r.err;
  }

  const test::VirtualDesktop desktop{96};
  std::unique_ptr<test::AtSpiSession> session;
  std::unique_ptr<test::XInput> input;
  std::unique_ptr<test::Orca> orca;
  test::ProgramCopy program;
  std::string errFile;
  std::atomic<bool> stop{false};
  std::thread runner;
};

std::string Profile(const std::string& functions) {
  return "[Allgemein]\r\nName=Linie\r\nCom=1\r\nModemInit=ATE0\r\nWaitStart=0\r\n"
         "WaitNumber=100\r\n[Funktionen]\r\n" +
         functions;
}

TEST_F(SpokenTest, TheStartARunAndAFailedPortAreSpokenWhileTheFocusStaysOnTheRunButton) {
  auto sim = test::PromptModem(program.Dir().Dir());
  ASSERT_TRUE(sim->Ready());
  StartOrca();
  StartProgram(Profile("Ruf=12\r\n"));
  // The start's initialisation is said, with the window and its focus, in any order.
  const std::string init = AwaitStatus(0, "Modem bereit (COM1 → ");
  EXPECT_TRUE(AwaitSaid(0, init)) << Said();
  ASSERT_TRUE(AwaitSaidStarting(0, kTitle)) << Said();
  ASSERT_TRUE(AwaitSaidStarting(0, "Verfügbare Funktionen")) << Said();

  const std::size_t tabbed = orca->Spoken().size();
  ASSERT_TRUE(input->Key(kTab));
  ASSERT_TRUE(AwaitSaidStarting(tabbed, "Einstellen")) << Said();
  std::size_t said = orca->Spoken().size();
  std::size_t shown = Status().size();
  ASSERT_TRUE(input->Key(kSpace));
  const std::string run = AwaitStatus(shown, "Gesendet: ATDT12");
  EXPECT_TRUE(AwaitSaid(said, run)) << Said();

  // The port's device goes: the whole reason and remedy are said.
  sim.reset();
  said = orca->Spoken().size();
  shown = Status().size();
  ASSERT_TRUE(input->Key(kSpace));
  const std::string failed = AwaitStatus(shown, "Nicht gesendet: COM1");
  EXPECT_TRUE(AwaitSaid(said, failed)) << Said();
  // The focus stayed on the run button: Orca said no other control.
  const std::vector<std::string> all = orca->Spoken();
  for (std::size_t i = tabbed; i < all.size(); ++i)
    EXPECT_FALSE(StartsWith(all[i], "Verfügbare Funktionen")) << all[i];
}

// The displays carry their values in their names where they are drawn, and Orca's mouse
// review says what lies under the pointer, as a user finds them; the confirmation is read
// without a carriage return.
TEST_F(SpokenTest, TheDisplaysAreReadWithTheirValuesAndTheConfirmationWithoutACarriageReturn) {
  const auto sim = test::PromptModem(program.Dir().Dir());
  ASSERT_TRUE(sim->Ready());
  StartOrca(R"("enableMouseReview": true)");
  StartProgram(Profile("Frage={!Wirklich w\xE4hlen?}13\r\n"));
  AwaitStatus(0, "Modem bereit");
  ASSERT_TRUE(AwaitSaidStarting(0, "Verfügbare Funktionen")) << Said();
  // The middle of each display's text; its label is as wide as its text (448 to 463 for
  // "OK").
  struct Case {
    int x, y;
    const char* said;
  };
  const Case cases[] = {{455, 127, "Sende: ATE0"}, {455, 183, "Modemantwort: OK"}};
  // Every reader finds both displays named with their values where they are drawn.
  const std::string labels = Labels();
  for (const Case& c : cases) {
    const auto at = input->OnScreen(kTitle, c.x, c.y);
    ASSERT_TRUE(at);
    std::smatch m;
    const std::regex line("label '" + std::string(c.said) + "' (-?\\d+) (-?\\d+) (\\d+) (\\d+)");
    ASSERT_TRUE(std::regex_search(labels, m, line)) << labels;
    const int x = std::stoi(m[1]), y = std::stoi(m[2]), w = std::stoi(m[3]), h = std::stoi(m[4]);
    EXPECT_TRUE(at->first >= x && at->first < x + w && at->second >= y && at->second < y + h)
        << c.said << " at " << at->first << "," << at->second << "\n"
        << labels;
  }
  // Orca's mouse review says the send display's name as the pointer comes over it. It
  // learns the pointer's place from the accessibility registry, which polls it, and on a
  // loaded machine may miss a move: as a user would, the pointer then leaves the window
  // and comes back. (Its lookup of the answer display, narrower, at times finds nothing
  // there on a loaded machine while the tree above has it, so that one is read in the
  // tree.)
  const auto send = input->OnScreen(kTitle, cases[0].x, cases[0].y);
  ASSERT_TRUE(send);
  bool heard = false;
  for (int attempt = 0; attempt < 4 && !heard; ++attempt) {
    if (attempt > 0) {
      ASSERT_TRUE(input->MoveTo(1, 1));
      std::this_thread::sleep_for(1s);
    }
    const std::size_t said = orca->Spoken().size();
    ASSERT_TRUE(input->MoveTo(send->first, send->second));
    heard = AwaitSaidStarting(said, cases[0].said, 15s);
  }
  EXPECT_TRUE(heard) << Said() << "\n" << orca->DebugLines("MOUSE REVIEW", 12);

  // Enter on the list runs its function, which asks first.
  const std::size_t said = orca->Spoken().size();
  ASSERT_TRUE(input->Key(kReturn));
  EXPECT_TRUE(orca->Await([&](const std::vector<std::string>& all) {
    for (std::size_t i = said; i < all.size(); ++i)
      if (all[i].find("Wirklich wählen?") != std::string::npos) return true;
    return false;
  })) << Said();
  for (const std::string& s : orca->Spoken()) {
    EXPECT_EQ(s.find('\r'), std::string::npos) << s;
    if (s.find("Wirklich wählen?") != std::string::npos) {
      EXPECT_NE(s.find("Frage"), std::string::npos) << s;
    }
  }
  // No, and the notice of the cancel closed.
  EXPECT_TRUE(input->Key(kEscape));
  EXPECT_TRUE(input->Key(kEscape));
}

// The modem terminal, opened and typed into by keys: each answer line is said as it
// arrives, while the focus stays on the input line.
TEST_F(SpokenTest, TheModemTerminalsAnswersAreSpokenAsTheyArrive) {
  const auto sim = test::PromptModem(program.Dir().Dir());
  ASSERT_TRUE(sim->Ready());
  StartOrca();
  StartProgram(Profile("Ruf=12\r\n"));
  AwaitStatus(0, "Modem bereit");
  ASSERT_TRUE(AwaitSaidStarting(0, "Verfügbare Funktionen")) << Said();
  std::size_t said = orca->Spoken().size();
  ASSERT_TRUE(input->Chord(kAlt, 't'));
  ASSERT_TRUE(AwaitSaidStarting(said, "Modem-Terminal")) << Said();
  said = orca->Spoken().size();
  for (const xcb_keysym_t k : {xcb_keysym_t{'a'}, xcb_keysym_t{'t'}, xcb_keysym_t{'i'}, kReturn})
    ASSERT_TRUE(input->Key(k));
  // Said as notifications: their text after the word for their kind.
  const auto saidWithin = [&](const std::string& line) {
    return orca->Await([&](const std::vector<std::string>& all) {
      for (std::size_t i = said; i < all.size(); ++i)
        if (all[i].find(line) != std::string::npos) return true;
      return false;
    });
  };
  EXPECT_TRUE(saidWithin("modemsim")) << Said();
  EXPECT_TRUE(saidWithin("OK")) << Said();
  EXPECT_TRUE(input->Key(kEscape));
}

}  // namespace
}  // namespace zv
