// The first start's installation and the port prompt, run through the main window's
// start-up with scripted dialogs, including installations onto a full or read-only disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>

#include "core/Install.h"
#include "core/Shared.h"
#include "desktop/QtText.h"
#include "support/FakeCommDriver.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"
#include "support/WindowStart.h"
#include "text/Errors.h"
#include "ui/Mainf.h"

namespace zv {
namespace {

// The dialog texts are compared byte for byte, and the umlauts are single bytes here, E4 and FC as
// in Latin-1; the same words in UTF-8 would not match. Each hex escape ends where it should only
// because h and n are no hex digits; a letter from a to f would be taken into the escape.
const std::string kInstallation = "Installation: W\xE4hlen Sie nun die gew\xFCnschte TK-Anlage aus";
const std::string kAborted = "Programm abgebrochen";

// Reduces the recorded dialogs to their kinds in call order, so that one comparison shows which
// dialogs came, in which order, and that no other came. Tests that index calls afterwards check
// this with ASSERT_EQ first, which keeps the index within the list.
std::vector<std::string> Kinds(const test::ScriptedDialogs& dialogs) {
  std::vector<std::string> kinds;
  for (const auto& c : dialogs.calls) kinds.push_back(c.kind);
  return kinds;
}

// The program started from programDir: the command line, then the window's start-up.
class StartupFixture : public test::WindowTest {
 protected:
  // The member initialiser of fake has already run when this body does, so the driver is in place
  // and refuses to open before a test starts the window.
  StartupFixture() { fake.openResult = -1; }  // no modem

  // Swallows EAbort alone; another exception still fails the test. A start that was given up
  // therefore returns normally, and the test has to ask the form whether it was.
  void Start(const std::string& programDir, const std::vector<std::string>& params = {}) {
    try {
      StartWindow(programDir, params);
    } catch (const EAbort&) {
      // the start-up abandoned, as StartupAbandoned() tells
    }
  }

  std::string Title() const { return FromQ(form->windowTitle()); }

  FakeCommDriver& fake = UseDriver<FakeCommDriver>();
};

class InstallFlowTest : public StartupFixture {
 protected:
  test::TempDir dir;
  test::TempDir elsewhere;  // where the .TK files come from
};

// The three dialogs are the announcement, the file dialog and the abort message. The file dialog
// is opened on the program's folder, written with a trailing slash.
TEST_F(InstallFlowTest, CancelledFileDialogAbandonsTheStartupAndLeavesNoFile) {
  // An empty optional is the scripted answer for a cancelled dialog.
  dialogs.files = {std::nullopt};
  Start(dir.Dir());
  ASSERT_EQ(Kinds(dialogs), (std::vector<std::string>{"inform", "file", "inform"}));
  EXPECT_EQ(dialogs.calls[0].text, kInstallation);
  EXPECT_EQ(dialogs.calls[1].text, dir.Dir() + "/");
  EXPECT_EQ(dialogs.calls[2].text, kAborted);
  EXPECT_TRUE(form->StartupAbandoned());
  EXPECT_TRUE(dir.Names().empty());
  // No call reached the driver, so the start ended before it touched the port.
  EXPECT_TRUE(fake.calls.empty());
}

// One case of the pick test. The name becomes part of the test's name, so it must be unique and
// hold only letters and digits.
struct PickedProfile {
  const char* name;
  std::string bytes;
  std::string title;  // the window's title after the start
};

// StartupFixture already brings the test base class, so only the parameter interface is added;
// TestWithParam would bring that base in a second time.
class InstallPickTest : public StartupFixture, public ::testing::WithParamInterface<PickedProfile> {
 protected:
  test::TempDir dir;
  test::TempDir elsewhere;
};

TEST_P(InstallPickTest, PickedFileIsInstalledByteForByteAndTheWindowGoesOn) {
  const std::string source = elsewhere.Write("Anlage.TK", GetParam().bytes);
  // A fixed time with a nanosecond part, so that both a copy stamped with the present time and one
  // cut to whole seconds would be noticed below.
  test::SetMTime(source, 981173106, 987654321);
  dialogs.files = {source};
  Start(dir.Dir());
  ASSERT_EQ(Kinds(dialogs), (std::vector<std::string>{"inform", "file"}));
  EXPECT_EQ(dialogs.calls[0].text, kInstallation);
  EXPECT_FALSE(form->StartupAbandoned());
  // Exactly one name: the copy leaves no temporary file beside the profile.
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"Dralvent.INI"}));
  EXPECT_EQ(dir.Read("Dralvent.INI"), GetParam().bytes);
  const timespec installed = test::MTime(dir.Path("Dralvent.INI"));
  EXPECT_EQ(installed.tv_sec, 981173106);
  EXPECT_EQ(installed.tv_nsec, 987654321);
  EXPECT_EQ(elsewhere.Read("Anlage.TK"), GetParam().bytes);
  EXPECT_EQ(Title(), GetParam().title);
}

// The title ends in the profile's Name, and stays empty after the dash where none can be read. The
// last two cases also show that a profile without a readable Com does not lead to the port prompt,
// unlike one with Com=0.
INSTANTIATE_TEST_SUITE_P(
    Files, InstallPickTest,
    ::testing::Values(
        PickedProfile{"Profile",
                      "[Allgemein]\r\nName=Anlage 7\r\nCom=2\r\n[Funktionen]\r\nNacht=*44#\r\n",
                      "ZI-Virizadered - Anlage 7"},
        PickedProfile{"Empty", "", "ZI-Virizadered - "},
        PickedProfile{"NoProfileAtAll", test::RandomBytes(10000, 3), "ZI-Virizadered - "}),
    [](const ::testing::TestParamInfo<PickedProfile>& p) { return std::string(p.param.name); });

TEST_F(InstallFlowTest, LaterStartSkipsTheInstallation) {
  dialogs.files = {elsewhere.Write("Anlage.TK", "[Allgemein]\r\nName=A\r\n")};
  Start(dir.Dir());
  // Forgets the first start's dialogs, so that the check below sees the second start alone.
  dialogs.calls.clear();
  Start(dir.Dir());
  EXPECT_TRUE(dialogs.calls.empty());
  EXPECT_EQ(Title(), "ZI-Virizadered - A");
}

// The installed profile has Com=0, so the port prompt follows at once; only then does the batch
// parameter D show the command 123 and end the start.
TEST_F(InstallFlowTest, InstallationAndPortPromptComeBeforeTheBatchStep) {
  dialogs.files = {elsewhere.Write("Anlage.TK", "[Allgemein]\r\nCom=0\r\n")};
  dialogs.inputs = {"4"};
  Start(dir.Dir(), {"D", "123"});
  ASSERT_EQ(Kinds(dialogs), (std::vector<std::string>{"inform", "file", "input", "inform"}));
  EXPECT_EQ(dialogs.calls[0].text, kInstallation);
  EXPECT_EQ(dialogs.calls[3].text, "Sendebefehl:\r123");
  EXPECT_TRUE(form->StartupAbandoned());
  // The answer 4 goes into the installed copy, while the picked file keeps its Com=0.
  EXPECT_EQ(dir.Read("Dralvent.INI"), "[Allgemein]\r\nCom=4\r\n");
  EXPECT_EQ(elsewhere.Read("Anlage.TK"), "[Allgemein]\r\nCom=0\r\n");
}

// Differs from kComThreeProfile in the digit after Com= alone. Comparing whole files thus also
// proves that the comment line, the other keys, their order and the line ends survive the rewrite.
const std::string kComZeroProfile =
    "; Anlage\r\n[Allgemein]\r\nName=Demo\r\nCom=0\r\nModemInit=ATZ\r\n"
    "[Funktionen]\r\nNacht=*44#\r\n";
const std::string kComThreeProfile =
    "; Anlage\r\n[Allgemein]\r\nName=Demo\r\nCom=3\r\nModemInit=ATZ\r\n"
    "[Funktionen]\r\nNacht=*44#\r\n";

struct PromptStart {
  const char* name;
  std::vector<std::string> params;
  std::vector<std::string> kinds;  // every question of the start, in order
  // True for the batch start, which ends once it has shown its command.
  bool abandoned;
};

class PortPromptTest : public StartupFixture, public ::testing::WithParamInterface<PromptStart> {
 protected:
  test::TempDir dir;
};

TEST_P(PortPromptTest, AsksUntilANumberReadsAndWritesItIntoTheProfile) {
  dir.Write("Dralvent.INI", kComZeroProfile);
  // "x" is no number, so the prompt comes again and takes "3": two input dialogs and Com 3.
  dialogs.inputs = {"x", "3"};
  Start(dir.Dir(), GetParam().params);
  EXPECT_EQ(Kinds(dialogs), GetParam().kinds);
  // The kinds were checked with EXPECT, which goes on after a failure, so the loop guards its
  // index itself. Both prompts must carry the same text; a third call is the batch message and is
  // left out.
  for (std::size_t i = 0; i < 2 && i < dialogs.calls.size(); ++i)
    EXPECT_EQ(dialogs.calls[i].text,
              "Serielle Modem-Schnittstelle eingeben|Com-Schnittstelle (1-4)");
  EXPECT_TRUE(dialogs.inputs.empty());
  EXPECT_EQ(Settings.Com, 3);
  EXPECT_EQ(dir.Read("Dralvent.INI"), kComThreeProfile);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"Dralvent.INI"}));
  EXPECT_EQ(form->StartupAbandoned(), GetParam().abandoned);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, PortPromptTest,
    ::testing::Values(PromptStart{"Interactive", {}, {"input", "input"}, false},
                      PromptStart{
                          "BatchDisplay", {"D", "123"}, {"input", "input", "inform"}, true}),
    [](const ::testing::TestParamInfo<PromptStart>& p) { return std::string(p.param.name); });

// A directory with a file system mounted on it for the life of the object; the test is
// skipped where mounting is not allowed. The mount goes before the directory does.
class MountPoint : public test::TempDir {
 public:
  MountPoint() = default;
  // A derived destructor's body runs before the base's destructor, so the mount is gone when
  // TempDir clears up. MNT_DETACH takes it out of the tree even if something still holds a file in
  // it open.
  ~MountPoint() {
    if (mounted_) umount2(Dir().c_str(), MNT_DETACH);
  }
  // A copy would unmount the same directory a second time.
  MountPoint(const MountPoint&) = delete;
  MountPoint& operator=(const MountPoint&) = delete;

  // Empty on success, otherwise why it failed.
  std::string MountTmpfs(const char* options) {
    // Returned as a reason instead of a failure, so that the caller can skip the test with it.
    // Root may still be refused, in a container for instance; then the error of mount is the
    // reason.
    if (geteuid() != 0) return "needs root to mount";
    if (mount("tmpfs", Dir().c_str(), "tmpfs", 0, options) != 0)
      return std::string("mount tmpfs: ") + std::strerror(errno);
    mounted_ = true;
    return {};
  }
  // The directory as it is now, read-only from here on.
  std::string BindReadOnly() {
    if (geteuid() != 0) return "needs root to mount";
    // Binding the directory onto itself makes it a mount of its own, so that read-only can apply
    // to it without touching the file system around it. Linux ignores the read-only flag on the
    // first bind, hence the second call. Mode bits would not do, since they do not stop root.
    if (mount(Dir().c_str(), Dir().c_str(), nullptr, MS_BIND, nullptr) != 0)
      return std::string("mount --bind: ") + std::strerror(errno);
    // Set between the two calls: if the remount fails, the bind still exists and the destructor
    // has to undo it.
    mounted_ = true;
    if (mount(nullptr, Dir().c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
      return std::string("remount,ro: ") + std::strerror(errno);
    return {};
  }

 private:
  bool mounted_ = false;
};

class FullDiskTest : public StartupFixture {
 protected:
  // GTEST_SKIP returns from the function it stands in; from SetUp it also keeps the test body from
  // running.
  void SetUp() override {
    if (const std::string why = disk.MountTmpfs("size=64k,mode=0755"); !why.empty())
      GTEST_SKIP() << why;
  }
  MountPoint disk;
  test::TempDir elsewhere;
};

TEST_F(FullDiskTest, FirstInstallationThatDoesNotFitAbandonsTheStartupAndLeavesNothing) {
  // 200000 bytes against the 65536 of the mount, so the write breaks off partway and the part
  // already written has to be removed again.
  dialogs.files = {elsewhere.Write("Anlage.TK", test::RandomBytes(200000, 1))};
  Start(disk.Dir());
  ASSERT_EQ(Kinds(dialogs), (std::vector<std::string>{"inform", "file", "inform"}));
  EXPECT_EQ(dialogs.calls[2].text, kAborted);
  EXPECT_TRUE(form->StartupAbandoned());
  EXPECT_TRUE(disk.Names().empty());
}

struct Overwrite {
  const char* name;
  std::size_t oldSize;
  std::size_t newSize;
};

// Calls InstallProfile and CopyProfile directly and needs no window, so it does without
// StartupFixture.
class FullDiskOverwriteTest : public ::testing::TestWithParam<Overwrite> {
 protected:
  void SetUp() override {
    if (const std::string why = disk.MountTmpfs("size=64k,mode=0755"); !why.empty())
      GTEST_SKIP() << why;
  }
  MountPoint disk;
  test::TempDir elsewhere;
};

// The new profile is written beside the old one before it takes its place, so both
// must fit at once; the old one survives every failure.
TEST_P(FullDiskOverwriteTest, FailedOverwriteKeepsTheOldProfileWhole) {
  // Old and new bytes come from different seeds, so they differ even at equal size and the reads
  // below tell which file is there.
  const std::string old = test::RandomBytes(GetParam().oldSize, 5);
  disk.Write("Dralvent.INI", old);
  const std::string source = elsewhere.Write("Anlage.TK", test::RandomBytes(GetParam().newSize, 6));
  test::ScriptedDialogs dialogs;
  dialogs.files = {source};
  dialogs.confirms = {true};
  EXPECT_FALSE(InstallProfile(dialogs, disk.Dir() + "/", disk.Path("Dralvent.INI")));
  // Only the two questions appear. The failure is told by the return value, with no abort message
  // as in the start-up.
  EXPECT_EQ(Kinds(dialogs), (std::vector<std::string>{"file", "confirm"}));
  EXPECT_EQ(disk.Read("Dralvent.INI"), old);
  EXPECT_EQ(disk.Names(), (std::vector<std::string>{"Dralvent.INI"}));
  // The same copy without dialogs gives the errno value. It runs on the disk as the first failure
  // left it, so that failure must have cleared up.
  EXPECT_EQ(CopyProfile(source, disk.Path("Dralvent.INI")), ENOSPC);
  EXPECT_EQ(disk.Read("Dralvent.INI"), old);
  EXPECT_EQ(disk.Names(), (std::vector<std::string>{"Dralvent.INI"}));
}

// With 65536 bytes in all, 200000 never fits. In the second case 40000 would fit alone, but old
// and new together need 80000.
INSTANTIATE_TEST_SUITE_P(Sizes, FullDiskOverwriteTest,
                         ::testing::Values(Overwrite{"NewTooBig", 1000, 200000},
                                           Overwrite{"BothDoNotFit", 40000, 40000}),
                         [](const ::testing::TestParamInfo<Overwrite>& p) {
                           return std::string(p.param.name);
                         });

// The counterpart to the failures: 20000 and 20000 make 40000 bytes, which fit into 65536
// together, so the overwrite succeeds and CopyProfile returns 0.
TEST(FullDisk, SmallerProfileStillFitsBesideTheOld) {
  MountPoint disk;
  if (const std::string why = disk.MountTmpfs("size=64k,mode=0755"); !why.empty())
    GTEST_SKIP() << why;
  test::TempDir elsewhere;
  disk.Write("Dralvent.INI", test::RandomBytes(20000, 5));
  const std::string bytes = test::RandomBytes(20000, 6);
  EXPECT_EQ(CopyProfile(elsewhere.Write("Anlage.TK", bytes), disk.Path("Dralvent.INI")), 0);
  EXPECT_EQ(disk.Read("Dralvent.INI"), bytes);
  EXPECT_EQ(disk.Names(), (std::vector<std::string>{"Dralvent.INI"}));
}

class ReadOnlyFolderTest : public StartupFixture, public ::testing::WithParamInterface<bool> {
 protected:
  test::TempDir elsewhere;
};

// With or without an old profile: the installation fails, "Programm abgebrochen", and
// the folder is as it was.
TEST_P(ReadOnlyFolderTest, InstallationFailsAndChangesNothing) {
  const bool withOld = GetParam();
  MountPoint folder;
  // Must come before the bind, after which nothing can be written here.
  if (withOld) folder.Write("Dralvent.INI", "[Allgemein]\r\nName=Alt\r\n");
  if (const std::string why = folder.BindReadOnly(); !why.empty()) GTEST_SKIP() << why;
  const std::string source = elsewhere.Write("Anlage.TK", "[Allgemein]\r\nName=Neu\r\n");
  const auto namesBefore = folder.Names();

  // A start that finds a profile skips the installation, so with an old one InstallProfile is
  // called directly; without one the whole start-up runs.
  if (withOld) {
    dialogs.files = {source};
    dialogs.confirms = {true};
    EXPECT_FALSE(InstallProfile(dialogs, folder.Dir() + "/", folder.Path("Dralvent.INI")));
    EXPECT_EQ(Kinds(dialogs), (std::vector<std::string>{"file", "confirm"}));
    EXPECT_EQ(folder.Read("Dralvent.INI"), "[Allgemein]\r\nName=Alt\r\n");
  } else {
    dialogs.files = {source};
    Start(folder.Dir());
    ASSERT_EQ(Kinds(dialogs), (std::vector<std::string>{"inform", "file", "inform"}));
    EXPECT_EQ(dialogs.calls[2].text, kAborted);
    EXPECT_TRUE(form->StartupAbandoned());
  }
  // The error names the read-only file system, which shows that the mount and not a missing
  // permission stopped the copy.
  EXPECT_EQ(CopyProfile(source, folder.Path("Dralvent.INI")), EROFS);
  EXPECT_EQ(folder.Names(), namesBefore);
}

// Bool gives false and true, named None and There after the old profile.
INSTANTIATE_TEST_SUITE_P(OldProfile, ReadOnlyFolderTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return std::string(p.param ? "There" : "None");
                         });

}  // namespace
}  // namespace zv
