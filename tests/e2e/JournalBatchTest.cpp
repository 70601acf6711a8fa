// The journal of the real program in batch mode against modemsim: its lines for batch D
// and S, a port that does not open and a signal; a journal that cannot be written (a
// link, a folder or a pipe in its place, a full or read-only file system, a file size
// limit) sends the modem the same bytes at the same times and says so once; two programs
// writing one journal at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "Program.h"
#include "support/JournalLines.h"
#include "support/ModemSim.h"
#include "support/SentTimes.h"
#include "support/TempDir.h"

namespace zv {
namespace {

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;

const std::string kProfile =
    "[Allgemein]\r\nName=Keller\r\nCom=1\r\nWaitModemInit=600\r\nWaitStart=300\r\n"
    "WaitNumber=300\r\nProtokoll=1\r\n";
// The budgets of "S 123": the initialisation, the dial line and the hang-up.
constexpr int kBudgets[] = {600, 1000 + 300 + 3 * 300, 1000};

// What the modem received: the three lines, each written after the budget of the one
// before (by the program's trace in err) and received not much later.
void ExpectTheSameExchanges(const std::vector<test::SimLine>& got, const std::string& err) {
  ASSERT_EQ(test::Texts(got), (Texts{"AT&FX3", "ATDT123", "ATH"}));
  const std::vector<test::SentLine> sent = test::SentLines(err);
  ASSERT_EQ(sent.size(), got.size()) << err;
  for (std::size_t i = 1; i < got.size(); ++i) {
    EXPECT_GE(sent[i].ms - sent[i - 1].ms, kBudgets[i - 1])
        << sent[i - 1].line << " -> " << sent[i].line;
    EXPECT_LT(got[i].ms - got[i - 1].ms, kBudgets[i - 1] + 2500)
        << got[i - 1].text << " -> " << got[i].text;
  }
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class JournalBatchTest : public ::testing::Test {
 protected:
  void Begin(const std::string& profile = kProfile) {
    program.Dir().Write("Dralvent.INI", profile);
    sim = std::make_unique<test::ModemSim>(program.Dir().Dir(), std::vector<std::string>{});
  }
  std::vector<test::JournalLine> Lines() const {
    return test::JournalLines(program.Dir().Read("Protokoll.txt").value_or(""));
  }

  test::ProgramCopy program;
  std::unique_ptr<test::ModemSim> sim;
};

TEST_F(JournalBatchTest, SendNamesTheCommandEachLineSentEachWaitAndTheEnd) {
  Begin();
  ASSERT_TRUE(sim->Ready());
  const test::RunResult r =
      program.Run({"S", "12", "3"}, std::chrono::seconds(20), false, test::kSentTimesEnv);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err.find("Protokoll"), std::string::npos) << r.err;
  const std::vector<test::JournalLine> lines = Lines();
  const Texts texts = test::JournalTexts(lines);
  ASSERT_EQ(texts.size(), 9u) << r.err;
  const std::string folder = program.Dir().Dir();
  EXPECT_EQ(texts[0], "START Anlage \"" + folder.substr(folder.rfind('/') + 1) +
                          "\" Name \"Keller\" Port COM1 \"" + folder + "/COM1\" -> \"" +
                          std::string(std::filesystem::canonical(folder + "/COM1")) + "\"");
  const Texts expected = {
      texts[0],
      "BATCH S Befehl \"123\" Port COM1 Wartezeit 2200 ms",
      "INIT > COM1 \"AT&FX3\\r\"",
      "INIT Ende Zeit abgelaufen nach # ms von 600 ms, Antworten nicht gelesen",
      "WAHL > COM1 \"ATDT123\\r\"",
      "WAHL Ende Zeit abgelaufen nach # ms von 2200 ms, Antworten nicht gelesen",
      "AUFLEGEN > COM1 \"ATH\\r\"",
      "AUFLEGEN Ende Zeit abgelaufen nach # ms von 1000 ms, Antworten nicht gelesen",
      "ENDE Batch fertig"};
  EXPECT_EQ(texts, expected);
  // One process wrote them all, and not the test's.
  for (const test::JournalLine& l : lines) EXPECT_EQ(l.pid, lines[0].pid);
  EXPECT_NE(lines[0].pid, getpid());
  struct stat st {};
  ASSERT_EQ(stat(program.Dir().Path("Protokoll.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ExpectTheSameExchanges(sim->Received(), r.err);
}

TEST_F(JournalBatchTest, DisplayIsMarkedAsNotSentAndSendsNothing) {
  Begin();
  ASSERT_TRUE(sim->Ready());
  const test::RunResult r = program.Run({"D", "*21#"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Texts texts = test::JournalTexts(Lines());
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].rfind("START ", 0), 0u);
  EXPECT_EQ(texts[1], "BATCH D Befehl \"*21#\" nur angezeigt, nicht gesendet");
  EXPECT_EQ(texts[2], "ENDE Batch fertig");
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(sim->Received().empty());
}

TEST_F(JournalBatchTest, APortThatDoesNotOpenIsJournalledForEachLineNotSent) {
  Begin("[Allgemein]\r\nCom=9\r\nProtokoll=1\r\n");
  ASSERT_EQ(symlink(program.Dir().Path("nowhere").c_str(), program.Dir().Path("COM9").c_str()), 0);
  const test::RunResult r = program.Run({"S", "123"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Count(r.err, "Nichts gesendet"), 1u) << r.err;
  const Texts texts = test::JournalTexts(Lines());
  ASSERT_EQ(texts.size(), 6u);
  const std::string why = ": COM9 \"" + program.Dir().Path("COM9") +
                          "\" nicht ge\xC3\xB6"
                          "ffnet: ENOENT (No such file or directory); Komponente: ";
  EXPECT_EQ(texts[2].rfind("INIT ! nicht gesendet \"AT&FX3\\r\"" + why, 0), 0u) << texts[2];
  EXPECT_EQ(texts[3].rfind("WAHL ! nicht gesendet \"ATDT123\\r\"" + why, 0), 0u) << texts[3];
  EXPECT_EQ(texts[4].rfind("AUFLEGEN ! nicht gesendet \"ATH\\r\"" + why, 0), 0u) << texts[4];
  EXPECT_EQ(texts[5], "ENDE Batch fertig");
}

TEST_F(JournalBatchTest, ASignalIsTheLastLineAfterTheHangUp) {
  Begin();
  ASSERT_TRUE(sim->Ready());
  test::Launch launch;
  launch.argv0 = program.Program();
  launch.cwd = program.Dir().Dir();
  launch.args = {"-W20", "S", "123"};
  bool sent = false;
  launch.whileRunning = [&](pid_t pid) {
    const auto got = sim->Received();
    if (sent || got.empty() || got.back().text != "ATDT123") return;
    sent = true;
    kill(pid, SIGTERM);
  };
  const test::RunResult r = test::RunProcess(launch, 20s);
  ASSERT_TRUE(sent);
  EXPECT_EQ(r.signal, SIGTERM) << r.err;
  const Texts texts = test::JournalTexts(Lines());
  ASSERT_GE(texts.size(), 4u);
  EXPECT_EQ(texts[texts.size() - 4].rfind("WAHL Ende abgebrochen nach # ms von 20000 ms", 0), 0u);
  EXPECT_EQ(texts[texts.size() - 3], "AUFLEGEN > COM1 \"ATH\\r\"");
  EXPECT_EQ(texts[texts.size() - 1], "ENDE Signal SIGTERM");
}

TEST_F(JournalBatchTest, TwoProgramsJournallingAtOnceNeverMixInsideALine) {
  Begin();
  ASSERT_TRUE(sim->Ready());
  Texts outcomes;
  // Hang guards only: both take about 4 s, but a loaded machine may take many times that.
  std::thread other([&] {
    outcomes.push_back(std::to_string(program.Run({"S", "456"}, 90s).exitCode));
  });
  const test::RunResult r = program.Run({"S", "123"}, 90s);
  other.join();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(outcomes, Texts{"0"});
  // Each process's lines in their order: one port holds one line at a time, so some
  // lines of either may not have been sent.
  std::map<long, Texts> byProcess;
  for (const test::JournalLine& l : Lines()) byProcess[l.pid].push_back(l.text);
  ASSERT_EQ(byProcess.size(), 2u);
  for (const auto& [pid, texts] : byProcess) {
    SCOPED_TRACE(pid);
    ASSERT_GE(texts.size(), 6u);
    EXPECT_EQ(texts.front().rfind("START ", 0), 0u);
    EXPECT_EQ(texts[1].rfind("BATCH S Befehl ", 0), 0u);
    EXPECT_EQ(texts.back(), "ENDE Batch fertig");
    for (const char* tag : {"INIT ", "WAHL ", "AUFLEGEN "}) {
      std::size_t ends = 0;
      for (const std::string& t : texts)
        if (t.rfind(std::string(tag) + "Ende ", 0) == 0 || t.rfind(std::string(tag) + "! ", 0) == 0)
          ++ends;
      EXPECT_EQ(ends, 1u) << tag;
    }
  }
}

// How the journal is kept from being written.
struct Blocked {
  const char* name;
  bool ownFileSystem = false;   // a tmpfs of its own, in a user and mount namespace
  bool fill = false;            // ... so full that the journal's next line does not fit
  bool readOnly = false;        // ... mounted read-only once prepared
  rlim_t fileSizeLimit = 0;     // the program's RLIMIT_FSIZE; 0 for none
  std::string journalBefore{};  // the journal's bytes before the run
  // Puts something at the journal's name; false when it could not.
  std::function<bool(const std::string& journal, const std::string& outside)> inTheWay{};
  std::string said{};  // what standard error says, after the journal's path
};

void PrintTo(const Blocked& b, std::ostream* os) {
  *os << b.name;
}

// An earlier journal of whole lines that leaves 50 bytes of its 4096: too few for any
// line of a run, so that each is cut short and must be taken back.
std::string EarlierJournal() {
  constexpr std::size_t kSize = 4096 - 50;
  const std::string head = "2026-12-24T10:15:02.120+01:00 [1] FUNKTION \"Nacht\" Befehl \"";
  const auto line = [&head](std::size_t digits) {
    return head + std::string(digits, '4') + "\"\n";
  };
  std::string bytes;
  while (kSize - bytes.size() >= 2 * line(40).size()) bytes += line(40);
  return bytes + line(kSize - bytes.size() - line(0).size());
}

constexpr int kNoNamespace = 90;

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The child: the folder prepared (on a file system of its own where asked), the program
// started there by a link to it, and its journal copied out afterwards. Ends with the
// program's exit code, 100 + a signal, or kNoNamespace.
[[noreturn]] void RunBlocked(const Blocked& b, const std::string& outer, const std::string& pty) {
  setpgid(0, 0);
  const std::string folder = outer + "/anlage";
  if (b.ownFileSystem) {
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(kNoNamespace);
    WriteFile("/proc/self/setgroups", "deny");
    WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
    WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("zv-journal", folder.c_str(), "tmpfs", 0, "size=16k,mode=0755") != 0)
      _exit(kNoNamespace);
  }
  WriteFile(folder + "/Dralvent.INI", kProfile);
  if (symlink(ZV_BINARY_DIR "/zi-virizadered", (folder + "/zi-virizadered").c_str()) != 0 ||
      symlink(pty.c_str(), (folder + "/COM1").c_str()) != 0)
    _exit(91);
  const std::string journal = folder + "/Protokoll.txt";
  if (!b.journalBefore.empty()) WriteFile(journal, b.journalBefore);
  if (b.inTheWay && !b.inTheWay(journal, outer + "/outside.txt")) _exit(93);
  if (b.fill) {
    const int fd = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    const std::string block(4096, 'f');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    close(fd);
  }
  if (b.readOnly && mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
    _exit(92);
  const pid_t pid = fork();
  if (pid == 0) {
    const int err = open((outer + "/err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(err, STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    for (const auto& [name, value] : test::kSentTimesEnv) setenv(name.c_str(), value.c_str(), 1);
    if (b.fileSizeLimit != 0) {
      const rlimit limit{b.fileSizeLimit, b.fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    const std::string program = folder + "/zi-virizadered";
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("S"),
                    const_cast<char*>("123"), nullptr};
    execv(program.c_str(), argv);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  struct stat st {};
  if (lstat(journal.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    std::ifstream in(journal, std::ios::binary);
    std::ofstream(outer + "/journal-after.txt", std::ios::binary) << in.rdbuf();
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status));
}

class BlockedJournalTest : public ::testing::TestWithParam<Blocked> {};

TEST_P(BlockedJournalTest, TheModemGetsTheSameBytesAndStandardErrorSaysWhyOnce) {
  const Blocked& b = GetParam();
  test::TempDir outer;
  ASSERT_EQ(mkdir(outer.Path("anlage").c_str(), 0755), 0);
  outer.Write("outside.txt", "fremd\n");
  const test::ModemSim sim(outer.Dir(), {});
  ASSERT_TRUE(sim.Ready());
  const std::string pty = std::filesystem::read_symlink(sim.Link());

  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) RunBlocked(b, outer.Dir(), pty);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      FAIL() << "the program did not end";
    }
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kNoNamespace)
    GTEST_SKIP() << "no user and mount namespace for a file system of the test's own";
  const std::string err = outer.Read("err.txt").value_or("");
  EXPECT_EQ(WEXITSTATUS(status), 0) << err;

  ExpectTheSameExchanges(sim.AwaitReceived(3, 2s), err);
  const std::string journalPath = outer.Path("anlage/Protokoll.txt");
  EXPECT_EQ(Count(err, journalPath), 1u) << err;
  EXPECT_NE(err.find(journalPath + b.said), std::string::npos) << err;
  // Nothing half-written: the journal holds what it held, and nothing went elsewhere.
  EXPECT_EQ(outer.Read("journal-after.txt").value_or(""), b.journalBefore);
  EXPECT_EQ(outer.Read("outside.txt"), "fremd\n");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, BlockedJournalTest,
    ::testing::Values(
        Blocked{.name = "LinkToAFileOutside",
                .inTheWay =
                    [](const std::string& journal, const std::string& outside) {
                      return symlink(outside.c_str(), journal.c_str()) == 0;
                    },
                .said = " ist ein symbolischer Verweis, dem das Programm nicht folgt"},
        Blocked{.name = "Folder",
                .inTheWay = [](const std::string& journal,
                               const std::string&) { return mkdir(journal.c_str(), 0700) == 0; },
                .said = " ist ein Ordner"},
        Blocked{.name = "NamedPipe",
                .inTheWay = [](const std::string& journal,
                               const std::string&) { return mkfifo(journal.c_str(), 0600) == 0; },
                .said = " ist eine benannte Pipe (FIFO)"},
        Blocked{.name = "FileSizeLimit",
                .fileSizeLimit = 4096,
                .journalBefore = EarlierJournal(),
                .said = ": Grenze der Dateigr\xC3\xB6\xC3\x9F"
                        "e erreicht (EFBIG)"},
        Blocked{.name = "FullFileSystem",
                .ownFileSystem = true,
                .fill = true,
                .journalBefore = EarlierJournal(),
                .said = ": kein Platz auf dem Datentr\xC3\xA4ger (ENOSPC)"},
        Blocked{.name = "ReadOnlyFileSystem",
                .ownFileSystem = true,
                .readOnly = true,
                .said = ": Dateisystem nur lesbar (EROFS)"}),
    [](const ::testing::TestParamInfo<Blocked>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zv
