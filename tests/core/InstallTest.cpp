/*
 * Checks how a profile is installed and how the modem port is asked for, using real files in a
 * temporary folder and scripted dialog answers. CopyProfile returns 0 or an errno value, and after
 * a failure the old target must still be whole. InstallProfile puts a file choice and, where the
 * target exists, a question in front of that copy and reduces the result to true or false.
 * AskForPort prompts until Com is not zero, handing numbers to a write callback and failures to a
 * show callback. Tests of a folder closed to the user need root and the user nobody.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "core/Install.h"
#include "ports/ComPort.h"
#include "support/OtherUser.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"
#include "text/Errors.h"

namespace zv {
namespace {

class CopyProfileTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(CopyProfileTest, CopiesBytesAndModificationTime) {
  test::TempDir dir;
  const std::string bytes = test::RandomBytes(GetParam(), 7);
  const std::string source = dir.Write("Anlage.TK", bytes);
  // The nanoseconds are not zero, so a copy that kept whole seconds alone would fail below.
  test::SetMTime(source, 981173106, 123456789);
  EXPECT_EQ(CopyProfile(source, dir.Path("Dralvent.INI")), 0);
  EXPECT_EQ(dir.Read("Dralvent.INI"), bytes);
  const timespec copied = test::MTime(dir.Path("Dralvent.INI"));
  EXPECT_EQ(copied.tv_sec, 981173106);
  EXPECT_EQ(copied.tv_nsec, 123456789);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"Anlage.TK", "Dralvent.INI"}));
}

// Around the block size of 4096.
INSTANTIATE_TEST_SUITE_P(Sizes, CopyProfileTest,
                         ::testing::Values(0, 1, 4095, 4096, 4097, 8192, 100000),
                         [](const auto& p) { return "Bytes" + std::to_string(p.param); });

TEST(CopyProfile, ReplacesAnExistingTargetAndKeepsItsPermissions) {
  test::TempDir dir;
  const std::string source = dir.Write("Anlage.TK", "[Allgemein]\r\nCom=2\r\n");
  // The old target is far longer than the 20 bytes that replace it, so a copy that did not shorten
  // the file would leave a tail of 'o'.
  const std::string target = dir.Write("Dralvent.INI", std::string(9000, 'o'));
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  EXPECT_EQ(CopyProfile(source, target), 0);
  EXPECT_EQ(dir.Read("Dralvent.INI"), "[Allgemein]\r\nCom=2\r\n");
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// One way for a copy to fail. prepare is a plain function pointer, so the lambdas in the table
// cannot capture and get the folder as their argument.
struct CopyFailure {
  const char* name;
  // Prepares dir; gives source and target.
  std::pair<std::string, std::string> (*prepare)(const test::TempDir& dir);
  int error;
};

class CopyProfileFailureTest : public ::testing::TestWithParam<CopyFailure> {};

TEST_P(CopyProfileFailureTest, GivesTheErrnoAndLeavesTheTargetAsItWas) {
  test::TempDir dir;
  const auto [source, target] = GetParam().prepare(dir);
  // The state is taken after prepare and compared after the copy, so one body serves rows with an
  // old target, without one, and with a folder in its place. Comparing the names also shows up a
  // stray temporary file.
  const auto namesBefore = dir.Names();
  const auto targetBefore = dir.Read("Dralvent.INI");
  EXPECT_EQ(CopyProfile(source, target), GetParam().error);
  EXPECT_EQ(dir.Names(), namesBefore);
  EXPECT_EQ(dir.Read("Dralvent.INI"), targetBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, CopyProfileFailureTest,
    ::testing::Values(
        CopyFailure{"MissingSource",
                    [](const test::TempDir& d) {
                      return std::pair{d.Path("none.TK"), d.Path("Dralvent.INI")};
                    },
                    ENOENT},
        CopyFailure{"MissingSourceKeepsOldTarget",
                    [](const test::TempDir& d) {
                      return std::pair{d.Path("none.TK"), d.Write("Dralvent.INI", "alt")};
                    },
                    ENOENT},
        CopyFailure{"MissingTargetFolder",
                    [](const test::TempDir& d) {
                      return std::pair{d.Write("a.TK", "x"), d.Path("nodir/Dralvent.INI")};
                    },
                    ENOENT},
        CopyFailure{"TargetFolderIsAFile",
                    [](const test::TempDir& d) {
                      return std::pair{d.Write("a.TK", "x"), d.Write("file", "") + "/Dralvent.INI"};
                    },
                    ENOTDIR},
        CopyFailure{"SourceIsAFolder",
                    [](const test::TempDir& d) {
                      mkdir(d.Path("folder.TK").c_str(), 0755);
                      return std::pair{d.Path("folder.TK"), d.Write("Dralvent.INI", "alt")};
                    },
                    EISDIR},
        CopyFailure{"SourceIsAPipeWithoutWriter",
                    [](const test::TempDir& d) {
                      // A blocking open of a pipe for reading waits until a writer comes. The copy
                      // must refuse it with EINVAL without waiting, or the test would hang.
                      mkfifo(d.Path("pipe.TK").c_str(), 0644);
                      return std::pair{d.Path("pipe.TK"), d.Write("Dralvent.INI", "alt")};
                    },
                    EINVAL},
        CopyFailure{"SourceIsADeviceWithoutEnd",
                    [](const test::TempDir& d) {
                      // Reading /dev/zero never reaches an end, so the copy has to refuse it for
                      // what it is instead of reading on.
                      return std::pair{std::string("/dev/zero"), d.Path("Dralvent.INI")};
                    },
                    EINVAL},
        CopyFailure{"TargetIsAFolder",
                    [](const test::TempDir& d) {
                      mkdir(d.Path("Dralvent.INI").c_str(), 0755);
                      return std::pair{d.Write("a.TK", "x"), d.Path("Dralvent.INI")};
                    },
                    EISDIR}),
    [](const ::testing::TestParamInfo<CopyFailure>& p) { return std::string(p.param.name); });

TEST(CopyProfile, WriteFailingInTheMiddleLeavesTheOldTargetWhole) {
  test::TempDir dir;
  const std::string source = dir.Write("Anlage.TK", test::RandomBytes(20000, 7));
  const std::string target = dir.Write("Dralvent.INI", "[Allgemein]\nCom=1\n");
  std::uint16_t result = 0;
  {
    // Two blocks make 8192 bytes and a third would reach 12288. The inner scope ends the limit
    // object before the results are checked.
    test::FileSizeLimit limit(10000);  // the third block no longer fits
    result = CopyProfile(source, target);
  }
  EXPECT_EQ(result, EFBIG);
  EXPECT_EQ(dir.Read("Dralvent.INI"), "[Allgemein]\nCom=1\n");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"Anlage.TK", "Dralvent.INI"}));
}

TEST(CopyProfile, OverADanglingLinkWritesTheFileItNames) {
  test::TempDir dir;
  ASSERT_EQ(mkdir(dir.Path("profile").c_str(), 0755), 0);
  // A relative link counts from the folder it lies in, not from the working directory. The folder
  // profile exists but the file does not, so the copy has to create it at the far end of the link.
  ASSERT_EQ(symlink("profile/Dralvent.INI", dir.Path("Dralvent.INI").c_str()), 0);
  const std::string source = dir.Write("Anlage.TK", "[Allgemein]\r\nCom=2\r\n");
  test::SetMTime(source, 981173106, 5);
  EXPECT_EQ(CopyProfile(source, dir.Path("Dralvent.INI")), 0);
  struct stat st {};
  // lstat looks at the link itself; stat would follow it and could not tell whether the copy had
  // put a plain file in its place.
  ASSERT_EQ(lstat(dir.Path("Dralvent.INI").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(dir.Read("profile/Dralvent.INI"), "[Allgemein]\r\nCom=2\r\n");
  EXPECT_EQ(test::MTime(dir.Path("profile/Dralvent.INI")).tv_sec, 981173106);
}

// A folder of root's that nobody may not write, holding a profile of nobody's.
struct ForeignFolder {
  test::TempDir dir;
  std::string source;
  std::string target;
  ino_t inode = 0;
};

// Fills f for a copy run as nobody. It returns void because the ASSERT macros leave a function
// with a bare return, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well. The chown
// needs root.
void PrepareForeignFolder(ForeignFolder& f, const test::OtherUser& nobody) {
  // Other users may enter and read the folder, but not create, rename or delete a file in it, so
  // nobody cannot put a new file in the place of the old one.
  ASSERT_EQ(chmod(f.dir.Dir().c_str(), 0755), 0);
  f.source = f.dir.Write("Anlage.TK", "[Allgemein]\r\nCom=0\r\nName=Neu\r\n");
  test::SetMTime(f.source, 981173106, 5);
  f.target = f.dir.Write("Dralvent.INI", "[Allgemein]\r\nCom=2\r\n");
  ASSERT_EQ(chown(f.target.c_str(), nobody.uid, nobody.gid), 0);
  struct stat st {};
  ASSERT_EQ(stat(f.target.c_str(), &st), 0);
  f.inode = st.st_ino;
}

TEST(CopyProfile, OverAWritableProfileInAFolderThatIsNot) {
  const std::optional<test::OtherUser> nobody = test::Nobody();
  if (!nobody) GTEST_SKIP() << "needs root and the user nobody";
  ForeignFolder f;
  ASSERT_NO_FATAL_FAILURE(PrepareForeignFolder(f, *nobody));
  // RunAs takes a callback that gives a string, hence the number as text. An optional without a
  // value differs from "0", so a run that brought back nothing fails the check too.
  const std::optional<std::string> result =
      test::RunAs(*nobody, [&f] { return std::to_string(CopyProfile(f.source, f.target)); });
  EXPECT_EQ(result, "0");
  EXPECT_EQ(f.dir.Read("Dralvent.INI"), "[Allgemein]\r\nCom=0\r\nName=Neu\r\n");
  EXPECT_EQ(test::MTime(f.target).tv_sec, 981173106);
  struct stat st {};
  ASSERT_EQ(stat(f.target.c_str(), &st), 0);
  // The same inode shows that the bytes went into the existing file and no new one took its name.
  EXPECT_EQ(st.st_ino, f.inode);
  EXPECT_EQ(st.st_uid, nobody->uid);
}

TEST(CopyProfile, FailedCopyInPlaceLeavesTheOldProfileWhole) {
  const std::optional<test::OtherUser> nobody = test::Nobody();
  if (!nobody) GTEST_SKIP() << "needs root and the user nobody";
  ForeignFolder f;
  ASSERT_NO_FATAL_FAILURE(PrepareForeignFolder(f, *nobody));
  f.dir.Write("Anlage.TK", test::RandomBytes(20000, 7));
  const std::optional<std::string> result = test::RunAs(*nobody, [&f] {
    test::FileSizeLimit limit(10000);
    return std::to_string(CopyProfile(f.source, f.target));
  });
  EXPECT_EQ(result, std::to_string(EFBIG));
  // Writing in place touches the very file that holds the old text, so keeping it whole takes more
  // than dropping a temporary file.
  EXPECT_EQ(f.dir.Read("Dralvent.INI"), "[Allgemein]\r\nCom=2\r\n");
}

TEST(InstallProfile, CancelCopiesNothing) {
  test::TempDir dir;
  test::ScriptedDialogs dialogs;
  dialogs.files.push_back(std::nullopt);
  EXPECT_FALSE(InstallProfile(dialogs, dir.Dir() + "/", dir.Path("Dralvent.INI")));
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.calls[0].kind, "file");
  EXPECT_EQ(dialogs.calls[0].text, dir.Dir() + "/");
  EXPECT_TRUE(dir.Names().empty());
}

TEST(InstallProfile, CopiesTheChosenFileWithoutAsking) {
  test::TempDir dir;
  const std::string bytes = test::RandomBytes(5000, 7);
  test::ScriptedDialogs dialogs;
  dialogs.files.push_back(dir.Write("Anlage.TK", bytes));
  EXPECT_TRUE(InstallProfile(dialogs, dir.Dir(), dir.Path("Dralvent.INI")));
  // The target does not exist yet, so the file choice is the one dialog and no question about
  // overwriting follows.
  EXPECT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dir.Read("Dralvent.INI"), bytes);
}

TEST(InstallProfile, LongFileNameIsNotCut) {
  test::TempDir dir;
  const std::string folder = std::string(90, 'o');
  ASSERT_EQ(mkdir(dir.Path(folder).c_str(), 0755), 0);
  const std::string source = dir.Write(folder + "/Anlage.TK", "[Allgemein]\n");
  ASSERT_GT(source.size(), 79u);
  test::ScriptedDialogs dialogs;
  dialogs.files.push_back(source);
  EXPECT_TRUE(InstallProfile(dialogs, dir.Dir(), dir.Path("Dralvent.INI")));
  EXPECT_EQ(dir.Read("Dralvent.INI"), "[Allgemein]\n");
}

TEST(InstallProfile, FailedCopyGivesFalse) {
  test::TempDir dir;
  test::ScriptedDialogs dialogs;
  dialogs.files.push_back(dir.Path("weg.TK"));
  EXPECT_FALSE(InstallProfile(dialogs, dir.Dir(), dir.Path("Dralvent.INI")));
  EXPECT_TRUE(dir.Names().empty());
}

class InstallOverwriteTest : public ::testing::TestWithParam<bool> {};

TEST_P(InstallOverwriteTest, AsksBeforeOverwriting) {
  const bool yes = GetParam();
  test::TempDir dir;
  const std::string target = dir.Write("Dralvent.INI", "alt");
  test::ScriptedDialogs dialogs;
  dialogs.files.push_back(dir.Write("Anlage.TK", "neu"));
  dialogs.confirms.push_back(yes);
  EXPECT_EQ(InstallProfile(dialogs, dir.Dir(), target), yes);
  ASSERT_EQ(dialogs.calls.size(), 2u);
  EXPECT_EQ(dialogs.calls[1].kind, "confirm");
  // The literal is split after \xDC because a hex escape runs on over hex digits, and the b and e
  // that follow would be taken into it.
  EXPECT_EQ(dialogs.calls[1].text, "Datei " + target +
                                       " existiert bereits.\r\xDC"
                                       "berschreiben?");
  EXPECT_EQ(dir.Read("Dralvent.INI"), yes ? "neu" : "alt");
}

INSTANTIATE_TEST_SUITE_P(Answers, InstallOverwriteTest, ::testing::Bool(),
                         [](const auto& p) { return std::string(p.param ? "Yes" : "No"); });

// Answers typed in turn, the numbers handed to the write callback in that order, and the port left
// in the settings. A zero is written but does not end the asking; text that is no number is not
// written.
struct PortCase {
  const char* name;
  std::vector<std::string> answers;  // Cancel once they are used up: "1"
  std::vector<std::int16_t> written;
  std::int16_t com;
};

class AskForPortTest : public ::testing::TestWithParam<PortCase> {};

TEST_P(AskForPortTest, AsksUntilANumberOtherThanZero) {
  const PortCase& c = GetParam();
  test::ScriptedDialogs dialogs;
  dialogs.inputs.assign(c.answers.begin(), c.answers.end());
  TSettings settings;
  settings.Com = 0;
  std::vector<std::int16_t> written;
  AskForPort(
      dialogs, settings, [&](std::int16_t v) { written.push_back(v); },
      [](std::string_view m) { ADD_FAILURE() << m; });
  EXPECT_EQ(settings.Com, c.com);
  EXPECT_EQ(written, c.written);
  // The answers must be used up, and at most one further dialog may come, the cancelled one. With
  // no answers at all that is one call, and the port becomes 1.
  EXPECT_TRUE(dialogs.inputs.empty());
  ASSERT_GE(dialogs.calls.size(), c.answers.size());
  EXPECT_LE(dialogs.calls.size(), c.answers.size() + 1);
  for (const auto& call : dialogs.calls) {
    EXPECT_EQ(call.kind, "input");
    EXPECT_EQ(call.text, "Serielle Modem-Schnittstelle eingeben|Com-Schnittstelle (1-4)");
  }
}

// Two characters of an answer count: "12x" and "123" both give 12. A blank in front is accepted,
// one behind is not. In the last row "a" and " " are no numbers, "0" and "00" are written and
// asked again, and 7 ends it, which makes {0, 0, 7}.
INSTANTIATE_TEST_SUITE_P(
    Answers, AskForPortTest,
    ::testing::Values(PortCase{"CancelGivesOne", {}, {1}, 1}, PortCase{"Three", {"3"}, {3}, 3},
                      PortCase{"LeadingBlank", {" 3"}, {3}, 3},
                      PortCase{"TrailingBlankAskedAgain", {"3 ", "2"}, {2}, 2},
                      PortCase{"ZeroWrittenAndAskedAgain", {"0", "4"}, {0, 4}, 4},
                      PortCase{"LetterAskedAgain", {"x", "5"}, {5}, 5},
                      PortCase{"EmptyAskedAgain", {"", "6"}, {6}, 6},
                      PortCase{"Twelve", {"12"}, {12}, 12},
                      PortCase{"TwoCharactersKept", {"123"}, {12}, 12},
                      PortCase{"ThirdCharacterIgnored", {"12x"}, {12}, 12},
                      PortCase{"NegativeTaken", {"-1"}, {-1}, -1},
                      PortCase{"Hexadecimal", {"$A"}, {10}, 10},
                      PortCase{"SeveralRounds", {"a", "0", " ", "00", "7"}, {0, 0, 7}, 7}),
    [](const ::testing::TestParamInfo<PortCase>& p) { return std::string(p.param.name); });

TEST(AskForPort, NoPromptWhenThePortIsKnown) {
  test::ScriptedDialogs dialogs;
  TSettings settings;
  settings.Com = 2;
  bool wrote = false;
  AskForPort(
      dialogs, settings, [&](std::int16_t) { wrote = true; }, [](std::string_view) {});
  EXPECT_TRUE(dialogs.calls.empty());
  EXPECT_FALSE(wrote);
}

// The prompt has no range check: its two characters are what keeps it to the ports the
// program can open. Every answer of up to three characters, cut as the prompt cuts it.
TEST(AskForPort, EveryAnswerItTakesNamesAPort) {
  const std::string alphabet = " +-$0123456789AaFfx";
  std::vector<std::string> answers = {""};
  // Builds the answers length by length: a round extends the strings the round before added, from
  // begin to end. end is fixed before the inner loops because answers grows inside them. With 19
  // characters this gives 1 + 19 + 361 + 6859 = 7240 answers.
  for (std::size_t begin = 0, length = 0; length < 3; ++length) {
    const std::size_t end = answers.size();
    for (std::size_t i = begin; i < end; ++i)
      for (const char c : alphabet) answers.push_back(answers[i] + c);
    begin = end;
  }
  int taken = 0;
  for (const std::string& answer : answers) {
    test::ScriptedDialogs dialogs;
    // The spare "1" tells the outcomes apart: it is left over if the answer was taken, and used up
    // if the prompt came again.
    dialogs.inputs = {answer, "1"};
    TSettings settings;
    settings.Com = 0;
    AskForPort(
        dialogs, settings, [](std::int16_t) {}, [](std::string_view) {});
    if (dialogs.inputs.empty()) continue;  // not taken: asked again
    ++taken;
    EXPECT_NE(PortOf(settings.Com), 0) << "\"" << answer << "\" gives Com=" << settings.Com;
  }
  // Guards against a loop that checks nothing because almost no answer was taken.
  EXPECT_GT(taken, 100);
}

TEST(AskForPort, FailedWriteIsShownAndTheNumberUsed) {
  test::TempDir dir;
  const std::string path = dir.Path("weg/Dralvent.INI");
  test::ScriptedDialogs dialogs;
  dialogs.inputs = {"3"};
  TSettings settings;
  settings.Com = 0;
  std::vector<std::string> shown;
  AskForPort(
      dialogs, settings,
      [&](std::int16_t v) { WriteProfileIntegerTo(path, "Allgemein", "Com", v); },
      [&](std::string_view m) { shown.emplace_back(m); });
  EXPECT_EQ(settings.Com, 3);
  EXPECT_EQ(shown, std::vector<std::string>{"Kann nicht nach " + path + " schreiben"});
  // One dialog: a failed write does not bring the prompt back.
  EXPECT_EQ(dialogs.calls.size(), 1u);
}

TEST(AskForPort, WritesComIntoTheProfile) {
  test::TempDir dir;
  const std::string path = dir.Write("Dralvent.INI", "[Allgemein]\r\nCom=0\r\nName=X\r\n");
  test::ScriptedDialogs dialogs;
  // The 0 goes into the file first and the 3 overwrites it; the line endings and the Name line
  // must come through both writes.
  dialogs.inputs = {"0", "3"};
  TSettings settings;
  settings.Com = 0;
  AskForPort(
      dialogs, settings,
      [&](std::int16_t v) { WriteProfileIntegerTo(path, "Allgemein", "Com", v); },
      [](std::string_view m) { ADD_FAILURE() << m; });
  EXPECT_EQ(dir.Read("Dralvent.INI"), "[Allgemein]\r\nCom=3\r\nName=X\r\n");
}

// The user may write the profile but not its folder: the port is kept for the next start.
TEST(AskForPort, WritesComIntoAProfileInAFolderTheUserCannotWrite) {
  const std::optional<test::OtherUser> nobody = test::Nobody();
  if (!nobody) GTEST_SKIP() << "needs root and the user nobody";
  test::TempDir dir;
  ASSERT_EQ(chmod(dir.Dir().c_str(), 0755), 0);
  const std::string path = dir.Write("Dralvent.INI", "[Allgemein]\r\nCom=0\r\n");
  ASSERT_EQ(chown(path.c_str(), nobody->uid, nobody->gid), 0);
  // The callback hands its messages back as the result, so the check runs outside it. An empty
  // text means no failure was shown, and an optional without a value would not equal it.
  const std::optional<std::string> shown = test::RunAs(*nobody, [&path] {
    test::ScriptedDialogs dialogs;
    dialogs.inputs = {"3"};
    TSettings settings;
    settings.Com = 0;
    std::string failures;
    AskForPort(
        dialogs, settings,
        [&](std::int16_t v) { WriteProfileIntegerTo(path, "Allgemein", "Com", v); },
        [&](std::string_view m) { failures += m; });
    return failures;
  });
  EXPECT_EQ(shown, "");
  EXPECT_EQ(dir.Read("Dralvent.INI"), "[Allgemein]\r\nCom=3\r\n");
}

}  // namespace
}  // namespace zv
