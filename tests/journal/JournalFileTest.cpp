// The journal's file: whole lines appended to a regular file of its own, never through a
// link, and nothing half-written when the space runs out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "journal/JournalFile.h"
#include "support/OtherUser.h"
#include "support/TempDir.h"

namespace zv {
namespace {

// Appends lines through JournalFile to a file in a temporary folder, then checks the returned
// JournalError against the bytes, names and modes left on disk. Some tests put a link, a pipe or a
// folder at the journal's path, before the first append or between two of them. Others use up the
// allowed file size, act as another user, or fork two writers that append to one file at the same
// time.
constexpr const char* kName = "Protokoll.txt";

// The file mode creation mask while it lives.
class Umask {
 public:
  // umask() sets the new mask and returns the previous one, so a single call both changes and
  // saves it. The mask belongs to the whole process; left changed, it would alter the modes of
  // files that later tests create.
  explicit Umask(mode_t mask) : old_(umask(mask)) {}
  ~Umask() { umask(old_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t old_;
};

mode_t ModeOf(const std::string& path) {
  // lstat does not follow a link, so a symbolic link reports its own type. With stat, a dangling
  // link would fail here and a link to a file would pass for a regular file.
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode;
}

class JournalFileTest : public ::testing::Test {
 protected:
  std::string Path() const { return dir.Path(kName); }
  test::TempDir dir;
};

TEST_F(JournalFileTest, CreatesItsFileWithMode0600AndAppendsWholeLines) {
  // With mask 0 the mode asked for at creation reaches the file untrimmed, so 0600 has to come
  // from JournalFile itself. A mask of 0077 would turn even a request for 0666 into 0600 and hide
  // the difference.
  const Umask open(0);
  JournalFile journal(Path());
  EXPECT_FALSE(journal.Append({"eins", "zwei"}).Failed());
  EXPECT_EQ(ModeOf(Path()) & 07777, 0600u);
  // Another program's journal of the same folder appends behind it.
  JournalFile other(Path());
  EXPECT_FALSE(other.Append({"drei"}).Failed());
  // An empty string is still a line and adds a lone line feed, which is the second of the two that
  // end the expected text.
  EXPECT_FALSE(journal.Append({""}).Failed());
  EXPECT_EQ(dir.Read(kName), "eins\nzwei\ndrei\n\n");
}

TEST_F(JournalFileTest, AFileThereKeepsItsBytesAndItsMode) {
  dir.Write(kName, "alt\n");
  // 0640 differs from the 0600 of a new journal, so an append that reset the mode would show.
  ASSERT_EQ(chmod(Path().c_str(), 0640), 0);
  JournalFile journal(Path());
  EXPECT_FALSE(journal.Append({"neu"}).Failed());
  EXPECT_EQ(dir.Read(kName), "alt\nneu\n");
  EXPECT_EQ(ModeOf(Path()) & 07777, 0640u);
}

// One obstacle: make puts it at path and may add a file beside it, and fault is what Append has to
// report for it.
struct InTheWay {
  const char* name;
  std::function<void(const test::TempDir& dir, const std::string& path)> make;
  JournalFault fault;
};

TEST_F(JournalFileTest, WritesNothingButARegularFileOfItsOwn) {
  const InTheWay cases[] = {
      {"link to a file",
       [](const test::TempDir& d, const std::string& p) {
         d.Write("elsewhere", "fremd\n");
         ASSERT_EQ(symlink(d.Path("elsewhere").c_str(), p.c_str()), 0);
       },
       JournalFault::Link},
      {"dangling link",
       [](const test::TempDir& d, const std::string& p) {
         // The target does not exist. An open that creates files and follows links would make it,
         // and the comparison of names in the loop would find the extra entry.
         ASSERT_EQ(symlink(d.Path("nowhere").c_str(), p.c_str()), 0);
       },
       JournalFault::Link},
      {"link to a folder",
       [](const test::TempDir&, const std::string& p) { ASSERT_EQ(symlink("/tmp", p.c_str()), 0); },
       JournalFault::Link},
      {"folder",
       [](const test::TempDir&, const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); },
       JournalFault::Folder},
      {"named pipe",
       [](const test::TempDir&, const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       JournalFault::Fifo},
      {"socket",
       [](const test::TempDir&, const std::string& p) {
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         // sun_path is an array of fixed size and the copy below includes the terminating zero, so
         // the path must be strictly shorter than the array.
         ASSERT_LT(p.size(), sizeof address.sun_path);
         std::memcpy(address.sun_path, p.c_str(), p.size() + 1);
         ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         // Closing the descriptor does not remove the name that bind made; the socket stays in the
         // folder as the obstacle.
         close(fd);
       },
       JournalFault::NotAFile},
      {"second name of a file",
       [](const test::TempDir& d, const std::string& p) {
         d.Write("elsewhere", "fremd\n");
         // A hard link looks like any regular file to lstat; what gives it away is a link count of
         // 2.
         ASSERT_EQ(link(d.Path("elsewhere").c_str(), p.c_str()), 0);
       },
       JournalFault::HardLinks},
  };
  for (const InTheWay& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder for each case, because the obstacle of the case before would still hold the
    // journal's name.
    const test::TempDir folder;
    const std::string path = folder.Path(kName);
    c.make(folder, path);
    const std::vector<std::string> before = folder.Names();
    const mode_t type = ModeOf(path) & S_IFMT;
    JournalFile journal(path);
    const JournalError error = journal.Append({"geheim"});
    EXPECT_EQ(error.fault, c.fault);
    // Nothing was made, nothing written, nothing followed.
    EXPECT_EQ(folder.Names(), before);
    EXPECT_EQ(ModeOf(path) & S_IFMT, type);
    // Read yields no value where the case made no such file, so the bytes are compared just for
    // the cases that have a target to protect.
    if (folder.Read("elsewhere")) {
      EXPECT_EQ(folder.Read("elsewhere"), "fremd\n");
    }
  }
}

TEST_F(JournalFileTest, APipeWithAReaderGetsNoByteAndNoRunWaitsForOne) {
  ASSERT_EQ(mkfifo(Path().c_str(), 0600), 0);
  // O_NONBLOCK lets the reading end open although no writer is there. With this reader present, a
  // writer's open would succeed too, so the refusal must rest on the file's type and not on a
  // failing open.
  const UniqueFd reader(open(Path().c_str(), O_RDONLY | O_NONBLOCK));
  ASSERT_TRUE(reader.Valid());
  JournalFile journal(Path());
  EXPECT_EQ(journal.Append({"geheim"}).fault, JournalFault::Fifo);
  char byte = 0;
  // read gives 0 when no writer has the pipe open and -1 when one does but sent nothing; both mean
  // that no byte arrived.
  EXPECT_LE(read(reader.Get(), &byte, 1), 0);
}

TEST_F(JournalFileTest, AJournalMovedAwayIsStartedAnewUnderItsName) {
  JournalFile journal(Path());
  ASSERT_FALSE(journal.Append({"vorher"}).Failed());
  // A rename keeps the file itself, so a descriptor opened before it would still lead to
  // archiv.txt. The next line must go to the name instead.
  ASSERT_EQ(rename(Path().c_str(), dir.Path("archiv.txt").c_str()), 0);
  EXPECT_FALSE(journal.Append({"nachher"}).Failed());
  EXPECT_EQ(dir.Read("archiv.txt"), "vorher\n");
  EXPECT_EQ(dir.Read(kName), "nachher\n");
}

TEST_F(JournalFileTest, AJournalReplacedByALinkWhileHeldIsNotWrittenThrough) {
  JournalFile journal(Path());
  ASSERT_FALSE(journal.Append({"vorher"}).Failed());
  dir.Write("elsewhere", "fremd\n");
  ASSERT_EQ(unlink(Path().c_str()), 0);
  // The same JournalFile has already appended with success, so a check made just at its first
  // append would miss this link.
  ASSERT_EQ(symlink(dir.Path("elsewhere").c_str(), Path().c_str()), 0);
  EXPECT_EQ(journal.Append({"nachher"}).fault, JournalFault::Link);
  EXPECT_EQ(dir.Read("elsewhere"), "fremd\n");
}

TEST_F(JournalFileTest, ALineThatDoesNotFitIsTakenBackWhole) {
  const std::string line(20, 'x');  // 21 bytes with its line feed
  JournalFile journal(Path());
  {
    // Three lines take 3 * 21 = 63 of the 64 bytes. The limit ends with this block, so that the
    // append after it has room again.
    const test::FileSizeLimit limit(64);
    EXPECT_FALSE(journal.Append({line, line, line}).Failed());
    // The fourth line would get one byte of its 21, the short one one of its 2.
    for (const std::string& more : {line, std::string("y")}) {
      const JournalError error = journal.Append({more});
      EXPECT_EQ(error.fault, JournalFault::System);
      EXPECT_EQ(error.error, EFBIG) << std::strerror(error.error);
    }
  }
  EXPECT_EQ(dir.Read(kName), line + "\n" + line + "\n" + line + "\n");
  // With room again the journal goes on at a line's start.
  EXPECT_FALSE(journal.Append({"weiter"}).Failed());
  // Offset 63 is the end of the three whole lines; a byte left over from a failed append would
  // stand before "weiter".
  EXPECT_EQ(dir.Read(kName)->substr(63), "weiter\n");
}

TEST_F(JournalFileTest, AFolderThatCannotBeWrittenGivesTheSystemsReason) {
  const auto nobody = test::Nobody();
  if (!nobody) GTEST_SKIP() << "needs root to act as another user";
  // Root passes over permission bits, hence the other user. 0755 lets that user enter the folder
  // but not create a file in it, which gives EACCES.
  ASSERT_EQ(chmod(dir.Dir().c_str(), 0755), 0);
  const std::string path = Path();
  const auto result = test::RunAs(*nobody, [&path] {
    JournalFile journal(path);
    const JournalError error = journal.Append({"geheim"});
    return std::to_string(static_cast<int>(error.fault)) + " " + std::to_string(error.error);
  });
  ASSERT_TRUE(result);
  EXPECT_EQ(*result,
            std::to_string(static_cast<int>(JournalFault::System)) + " " + std::to_string(EACCES));
  EXPECT_FALSE(dir.Read(kName));
}

// The line number i of a writer: its letter, the number, and i % 97 * 90 letters more,
// up to 8640 bytes, beyond what a pipe writes at once.
std::string WriterLine(char letter, int i) {
  return std::string(1, letter) + " " + std::to_string(i) + " " +
         std::string(static_cast<std::size_t>(i % 97 * 90), letter);
}

TEST_F(JournalFileTest, TwoProgramsAppendingAtOnceNeverMixInsideALine) {
  constexpr int kLines = 2000;
  std::vector<pid_t> writers;
  for (const char letter : {'A', 'B'}) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Made after the fork, so the two writers share neither a JournalFile nor a descriptor, as
      // with two separate programs.
      JournalFile journal(Path());
      for (int i = 0; i < kLines; ++i)
        if (journal.Append({WriterLine(letter, i)}).Failed()) _exit(1);
      // _exit skips destructors and the test framework's own way out; otherwise the child would
      // tear down the fixture that its parent and the other writer still use.
      _exit(0);
    }
    writers.push_back(pid);
  }
  for (const pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::istringstream in(*dir.Read(kName));
  int next[2] = {0, 0};
  int switches = 0;
  char last = 0;
  std::string line;
  while (std::getline(in, line)) {
    ASSERT_FALSE(line.empty());
    const char letter = line[0];
    ASSERT_TRUE(letter == 'A' || letter == 'B') << line.substr(0, 40);
    // The number due next from this writer: 'A' counts in next[0], 'B' in next[1]. The writers may
    // interleave in any order, but a lost, repeated, torn or reordered line of one of them fails
    // the comparison below.
    int& expected = next[letter - 'A'];
    ASSERT_EQ(line, WriterLine(letter, expected)) << "line " << expected << " of " << letter;
    ++expected;
    // last is 0 before the first line, which therefore counts as no switch. The count is printed
    // and not checked, since it depends on scheduling.
    if (last != 0 && letter != last) ++switches;
    last = letter;
  }
  EXPECT_EQ(next[0], kLines);
  EXPECT_EQ(next[1], kLines);
  std::printf("the two writers took turns %d times\n", switches);
}

}  // namespace
}  // namespace zv
