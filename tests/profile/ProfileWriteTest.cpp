/*
 * Writes integers into profile files and compares the whole file afterwards, byte for byte, so
 * that a change outside the one value shows up. A first table fixes where a key or section goes
 * and which line ends it gets. The other tests look at the file as an object: its permissions,
 * owner, links and inode, and what remains after a write that fails. Tests with another user need
 * root and are skipped without it. The last test reads the written value back through
 * LoadSettingsFrom.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "profile/Profile.h"
#include "profile/Settings.h"
#include "support/OtherUser.h"
#include "support/TempDir.h"
#include "text/Errors.h"

namespace zv {
namespace {

using namespace std::string_literals;

struct WriteCase {
  const char* name;
  // Nothing and an empty string are separate starting points: in the first case the write must
  // create the file, in the second it fills one that exists.
  std::optional<std::string> before;  // nothing: no file
  std::string section;
  std::string key;
  std::int32_t value;
  std::string after;
};

class ProfileWriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ProfileWriteTest, ChangesOnlyWhatItMust) {
  const WriteCase& c = GetParam();
  test::TempDir dir;
  if (c.before) dir.Write("p.ini", *c.before);
  TIniFile(dir.Path("p.ini")).WriteInteger(c.section, c.key, c.value);
  EXPECT_EQ(dir.Read("p.ini"), c.after);
  // The folder must hold the profile and nothing else, so a temporary file left behind by the
  // write fails the case.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"p.ini"});
}

// An existing value is replaced where it stands, with its quotes but without the blanks around it.
// A new key goes after the last line of the section that is not blank: in "x=1", two blank lines,
// "[B]", it comes right after "x=1". The first line end of the file decides for new lines, so a
// file that starts with "\r\n" gets "\r\n" even if later lines end in "\n"; a file without any
// gets "\r\n". A section name from the caller is converted in a UTF-8 file, C4 to C3 84.
INSTANTIATE_TEST_SUITE_P(
    Rules, ProfileWriteTest,
    ::testing::Values(
        WriteCase{"ExistingKeyInPlace", "[Allgemein]\r\nName=X\r\nCom=0\r\nWaitStart=1\r\n",
                  "Allgemein", "Com", 3, "[Allgemein]\r\nName=X\r\nCom=3\r\nWaitStart=1\r\n"},
        WriteCase{"FilesSpellingAndBlanksKept", "[allgemein]\n  COM = 0  \nx=1\n", "Allgemein",
                  "Com", 3, "[allgemein]\n  COM = 3  \nx=1\n"},
        WriteCase{"QuotedValueReplaced", "[A]\nCom=\"0\"\n", "A", "Com", 3, "[A]\nCom=3\n"},
        WriteCase{"EmptyValueFilled", "[A]\nCom=\nx=1\n", "A", "Com", 3, "[A]\nCom=3\nx=1\n"},
        WriteCase{"FirstOccurrenceOfKey", "[A]\nCom=1\nCom=2\n", "A", "Com", 3,
                  "[A]\nCom=3\nCom=2\n"},
        WriteCase{"FirstOccurrenceOfSection", "[A]\nx=1\n[B]\n[A]\nCom=1\n", "A", "Com", 3,
                  "[A]\nx=1\nCom=3\n[B]\n[A]\nCom=1\n"},
        WriteCase{"NewKeyAfterLastNonBlankLine", "[A]\nx=1\n\n\n[B]\ny=2\n", "A", "Com", 3,
                  "[A]\nx=1\nCom=3\n\n\n[B]\ny=2\n"},
        WriteCase{"CommentCountsAsLine", "[A]\r\nx=1\r\n;note\r\n\r\n[B]\r\n", "A", "Com", 3,
                  "[A]\r\nx=1\r\n;note\r\nCom=3\r\n\r\n[B]\r\n"},
        WriteCase{"NewKeyInEmptySection", "[A]\n\n[B]\n", "A", "Com", 3, "[A]\nCom=3\n\n[B]\n"},
        WriteCase{"NewKeyAtEndWithoutFinalLineEnd", "[A]\r\nx=1", "A", "Com", 3,
                  "[A]\r\nx=1\r\nCom=3\r\n"},
        WriteCase{"HeaderOnlyFile", "[A]", "A", "Com", 3, "[A]\r\nCom=3\r\n"},
        WriteCase{"KeyInLaterSectionUntouched", "[B]\nCom=1\n[A]\nx=1\n", "A", "Com", 3,
                  "[B]\nCom=1\n[A]\nx=1\nCom=3\n"},
        WriteCase{"NewSectionAtEnd", "[B]\ny=2\n", "A", "Com", 3, "[B]\ny=2\n[A]\nCom=3\n"},
        WriteCase{"NewSectionAfterLineEnd", "[B]\r\ny=2", "A", "Com", 3,
                  "[B]\r\ny=2\r\n[A]\r\nCom=3\r\n"},
        WriteCase{"NewSectionAfterTrailingBlankLines", "[B]\ny=2\n\n", "A", "Com", 3,
                  "[B]\ny=2\n\n[A]\nCom=3\n"},
        WriteCase{"LoneCrFile", "[B]\ry=2\r", "A", "Com", 3, "[B]\ry=2\r[A]\rCom=3\r"},
        WriteCase{"FirstLineEndDecides", "[B]\r\ny=2\nz=3\n", "A", "Com", 3,
                  "[B]\r\ny=2\nz=3\n[A]\r\nCom=3\r\n"},
        WriteCase{"EmptyFile", "", "Allgemein", "Com", 3, "[Allgemein]\r\nCom=3\r\n"},
        WriteCase{"MissingFile", std::nullopt, "Allgemein", "Com", 3, "[Allgemein]\r\nCom=3\r\n"},
        WriteCase{"NegativeValue", "[A]\nCom=1\n", "A", "Com", -1, "[A]\nCom=-1\n"},
        WriteCase{"ZeroValue", "[A]\nCom=1\n", "A", "Com", 0, "[A]\nCom=0\n"},
        WriteCase{"LinesBeforeFirstSectionIgnored", "Com=1\n[A]\n", "A", "Com", 3,
                  "Com=1\n[A]\nCom=3\n"},
        WriteCase{"UnclosedBracketStaysInSection", "[A]\n[B\n", "A", "Com", 3, "[A]\n[B\nCom=3\n"},
        WriteCase{"CommentedKeyIsNoKey", "[A]\n;Com=1\n", "A", "Com", 3, "[A]\n;Com=1\nCom=3\n"},
        WriteCase{"BytesAfterNulKept", "[A]\nCom=1\0junk\n"s, "A", "Com", 3, "[A]\nCom=3\0junk\n"s},
        WriteCase{"BinaryBytesElsewhereKept", "\xFF\x01\0\n[B]\n\xFE=\x80\n[A]\nCom=0\n"s, "A",
                  "Com", 7, "\xFF\x01\0\n[B]\n\xFE=\x80\n[A]\nCom=7\n"s},
        WriteCase{"Utf8FileKeepsBomAndBytes", "\xEF\xBB\xBF[A]\nx=\xC3\xA4\n", "A", "Com", 3,
                  "\xEF\xBB\xBF[A]\nx=\xC3\xA4\nCom=3\n"},
        WriteCase{"Utf8NewSectionName", "\xEF\xBB\xBF", "\xC4", "k", 1,
                  "\xEF\xBB\xBF[\xC3\x84]\r\nk=1\r\n"},
        WriteCase{"Utf8NamesMatchConverted", "\xEF\xBB\xBF[\xC3\x84]\n\xC3\xA4=0\n", "\xC4", "\xE4",
                  5, "\xEF\xBB\xBF[\xC3\x84]\n\xC3\xA4=5\n"}),
    [](const ::testing::TestParamInfo<WriteCase>& p) { return std::string(p.param.name); });

TEST(ProfileWrite, ObjectReadsTheWrittenFile) {
  test::TempDir dir;
  TIniFile ini(dir.Write("p.ini", "[A]\nCom=0\n"));
  EXPECT_EQ(ini.ReadInteger("A", "Com", 1), 0);
  // The object has already read the file at this point. The read that follows must give 4, so a
  // write may not leave the earlier text in use.
  ini.WriteInteger("A", "Com", 4);
  EXPECT_EQ(ini.ReadInteger("A", "Com", 1), 4);
}

struct FailureCase {
  const char* name;
  // Prepares dir and gives the path to write to.
  std::string (*prepare)(const test::TempDir& dir);
};

class ProfileWriteFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ProfileWriteFailureTest, FailsWithTheMessageAndLeavesNothing) {
  test::TempDir dir;
  const std::string path = GetParam().prepare(dir);
  // Taken after the preparation, since that may itself create entries. What counts is that the
  // failed write adds and removes nothing.
  const auto before = dir.Names();
  try {
    WriteProfileIntegerTo(path, "Allgemein", "Com", 3);
    // FAIL returns from the test without throwing, so the handler below does not catch it and a
    // write that succeeds is reported as such.
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Kann nicht nach " + path + " schreiben");
  }
  EXPECT_EQ(dir.Names(), before);
}

INSTANTIATE_TEST_SUITE_P(Failures, ProfileWriteFailureTest,
                         ::testing::Values(FailureCase{"MissingDirectory",
                                                       [](const test::TempDir& d) {
                                                         return d.Path("nodir/Dralvent.INI");
                                                       }},
                                           FailureCase{"DirectoryIsAFile",
                                                       [](const test::TempDir& d) {
                                                         // A regular file stands where the path needs a
                                                         // folder, so nothing can be created or opened below
                                                         // it.
                                                         d.Write("file", "x");
                                                         return d.Path("file/Dralvent.INI");
                                                       }},
                                           FailureCase{"TargetIsADirectory",
                                                       [](const test::TempDir& d) {
                                                         mkdir(d.Path("Dralvent.INI").c_str(),
                                                               0755);
                                                         // The folder around the target is writable here. The
                                                         // failure comes from the target itself, which is a
                                                         // folder and cannot become a profile.
                                                         return d.Path("Dralvent.INI");
                                                       }}),
                         [](const ::testing::TestParamInfo<FailureCase>& p) {
                           return std::string(p.param.name);
                         });

TEST(ProfileWrite, FailedWriteKeepsTheOldFileWhole) {
  test::TempDir dir;
  // The one long line makes the content larger than the 4096 bytes given to the limit below, so
  // the new file cannot be written to its end.
  const std::string old = "[Allgemein]\nCom=0\n[Funktionen]\n" + std::string(9000, 'x') + "=1\n";
  const std::string path = dir.Write("Dralvent.INI", old);
  {
    // The limit object lives in this inner block, apart from the reads and comparisons that
    // follow.
    test::FileSizeLimit limit(4096);
    EXPECT_THROW(WriteProfileIntegerTo(path, "Allgemein", "Com", 3), Exception);
  }
  EXPECT_EQ(dir.Read("Dralvent.INI"), old);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"Dralvent.INI"});
}

TEST(ProfileWrite, KeepsPermissions) {
  test::TempDir dir;
  const std::string path = dir.Write("p.ini", "[A]\nCom=0\n");
  // A new file would get 0604 just under the unusual umask 062, so finding this mode afterwards
  // shows that it was carried over from the old file.
  ASSERT_EQ(chmod(path.c_str(), 0604), 0);
  WriteProfileIntegerTo(path, "A", "Com", 2);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask removes the file type from st_mode and keeps the permission, set-id and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0604u);
}

TEST(ProfileWrite, NewFileGetsTheUmasksPermissions) {
  test::TempDir dir;
  // The umask belongs to the whole process, so it is put back right after the write and before any
  // assertion can leave the test. A new file asks for 0666, and without the bits of 027 that gives
  // 0640.
  const mode_t old = umask(027);
  WriteProfileIntegerTo(dir.Path("p.ini"), "A", "Com", 2);
  umask(old);
  struct stat st {};
  ASSERT_EQ(stat(dir.Path("p.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

struct LinkCase {
  const char* name;
  std::optional<std::string> before;  // of the file at the end of the links; nothing: none
  std::vector<std::pair<const char*, const char*>> links;  // name, what it points to
  std::string after;
};

class ProfileWriteLinkTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(ProfileWriteLinkTest, LinksStayAndTheFileTheyNameChanges) {
  const LinkCase& c = GetParam();
  test::TempDir dir;
  ASSERT_EQ(mkdir(dir.Path("real").c_str(), 0755), 0);
  if (c.before) dir.Write("real/p.ini", *c.before);
  // A target that begins with "/" stands for the path from the test's folder.
  for (const auto& [name, to] : c.links) {
    // A relative target is resolved from the folder that holds the link, so it can stay as it is.
    // An absolute one has to be built at run time, because the name of the temporary folder is not
    // known in the table.
    const std::string target = to[0] == '/' ? dir.Dir() + to : std::string(to);
    ASSERT_EQ(symlink(target.c_str(), dir.Path(name).c_str()), 0);
  }
  // Each case starts from link.ini, whatever it leads to. In ChainEndingNowhere the write must
  // follow two links and create the file at the end, not at mid.ini.
  WriteProfileIntegerTo(dir.Path("link.ini"), "A", "Com", 2);
  for (const auto& [name, to] : c.links) {
    struct stat st {};
    // lstat looks at the link itself. With stat the check would see the file behind it, and would
    // not tell a link from a regular file that had replaced it.
    ASSERT_EQ(lstat(dir.Path(name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;
  }
  EXPECT_EQ(dir.Read("real/p.ini"), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Links, ProfileWriteLinkTest,
    ::testing::Values(
        LinkCase{"ToAFile", "[A]\nCom=0\n", {{"link.ini", "real/p.ini"}}, "[A]\nCom=2\n"},
        LinkCase{"Dangling", std::nullopt, {{"link.ini", "real/p.ini"}}, "[A]\r\nCom=2\r\n"},
        LinkCase{"ChainEndingNowhere",
                 std::nullopt,
                 {{"link.ini", "mid.ini"}, {"mid.ini", "real/p.ini"}},
                 "[A]\r\nCom=2\r\n"},
        LinkCase{"AbsoluteToAFile", "[A]\nCom=0\n", {{"link.ini", "/real/p.ini"}}, "[A]\nCom=2\n"}),
    [](const ::testing::TestParamInfo<LinkCase>& p) { return std::string(p.param.name); });

TEST(ProfileWrite, HardLinksStayOneFile) {
  test::TempDir dir;
  const std::string path = dir.Write("p.ini", "[A]\nCom=0\n");
  ASSERT_EQ(link(path.c_str(), dir.Path("q.ini").c_str()), 0);
  WriteProfileIntegerTo(path, "A", "Com", 2);
  // Read through the other name on purpose: if a new file had been renamed over p.ini, q.ini would
  // still show Com=0.
  EXPECT_EQ(dir.Read("q.ini"), "[A]\nCom=2\n");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"p.ini", "q.ini"}));
}

// Writes Com=3 into the profile at path; the error's message, empty after a success.
std::string WriteComThree(const std::string& path) {
  try {
    WriteProfileIntegerTo(path, "Allgemein", "Com", 3);
    // The empty string stands for success, which lets the result pass through RunAs as one string.
    return {};
  } catch (const Exception& e) {
    return e.Message();
  }
}

// Who owns the folder and the profile, and who writes it.
struct OwnerCase {
  const char* name;
  // Decides whether nobody can create or rename files beside the profile; with 0755 that right is
  // the owner's.
  bool folderNobodys;  // else root's; 0755 either way
  bool fileNobodys;
  bool groupNobodys;
  mode_t mode;
  bool asNobody;  // else as root
  bool written;   // else the write fails with its message
};

class ProfileWriteOwnerTest : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(ProfileWriteOwnerTest, TheProfileStaysTheFileItWas) {
  const OwnerCase& c = GetParam();
  const std::optional<test::OtherUser> nobody = test::Nobody();
  // Root is needed both to give files to another user and to run the write as that user.
  if (!nobody) GTEST_SKIP() << "needs root and the user nobody";
  test::TempDir dir;
  ASSERT_EQ(chmod(dir.Dir().c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.Path("anlage").c_str(), 0755), 0);
  if (c.folderNobodys) {
    ASSERT_EQ(chown(dir.Path("anlage").c_str(), nobody->uid, nobody->gid), 0);
  }
  const std::string path = dir.Write("anlage/Dralvent.INI", "[Allgemein]\r\nCom=0\r\n");
  ASSERT_EQ(chown(path.c_str(), c.fileNobodys ? nobody->uid : 0, c.groupNobodys ? nobody->gid : 0),
            0);
  // The mode is set after the owner, because chown can clear the set-user-id bit and the case with
  // 04664 would then start without it.
  ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
  struct stat before {};
  // The expected owner, group and mode are taken from the file as it really is before the write,
  // not from the table.
  ASSERT_EQ(stat(path.c_str(), &before), 0);

  const auto write = [&path] { return WriteComThree(path); };
  const std::optional<std::string> failure = c.asNobody ? test::RunAs(*nobody, write) : write();
  // Without a value the write gave no result at all, which is neither success nor an error
  // message, and the comparisons below would dereference an empty optional.
  ASSERT_TRUE(failure.has_value());
  if (c.written) {
    EXPECT_EQ(*failure, "");
    EXPECT_EQ(dir.Read("anlage/Dralvent.INI"), "[Allgemein]\r\nCom=3\r\n");
  } else {
    EXPECT_EQ(*failure, "Kann nicht nach " + path + " schreiben");
    EXPECT_EQ(dir.Read("anlage/Dralvent.INI"), "[Allgemein]\r\nCom=0\r\n");
  }
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_mode, before.st_mode);
  // Nobody may not give a file to root, so a replacement made by nobody would change the owner in
  // OwnerKept and the group in GroupKept. The same inode shows that the content went into the
  // existing file. Root can restore the owner on a new file, so for root the inode is left open.
  if (c.asNobody) {
    EXPECT_EQ(after.st_ino, before.st_ino);  // written in place
  }
  EXPECT_EQ(test::TempDir::NamesIn(dir.Path("anlage")), std::vector<std::string>{"Dralvent.INI"});
}

// In FolderNotWritable nobody owns the file but cannot create another beside it. In OwnerKept and
// GroupKept the folder is nobody's, so a replacement would be possible, but the file's owner or
// group is root's. NeitherFolderNorFileWritable leaves no way to write, so the message is expected
// and the content stays. The last case runs as root and watches the set-user-id bit.
INSTANTIATE_TEST_SUITE_P(
    Owners, ProfileWriteOwnerTest,
    ::testing::Values(OwnerCase{"FolderNotWritable", false, true, true, 0644, true, true},
                      OwnerCase{"OwnerKept", true, false, false, 0666, true, true},
                      OwnerCase{"GroupKept", true, true, false, 0664, true, true},
                      OwnerCase{"NeitherFolderNorFileWritable", false, false, false, 0644, true,
                                false},
                      OwnerCase{"SetUserIdBitKept", false, true, true, 04664, false, true}),
    [](const ::testing::TestParamInfo<OwnerCase>& p) { return std::string(p.param.name); });

TEST(ProfileWrite, FailedWriteInPlaceKeepsTheOldFileWhole) {
  const std::optional<test::OtherUser> nobody = test::Nobody();
  if (!nobody) GTEST_SKIP() << "needs root and the user nobody";
  test::TempDir dir;
  // The folder stays root's and gives others no right to write, so nobody can pass through it but
  // cannot put a new file beside the profile. That forces the write into the file itself.
  ASSERT_EQ(chmod(dir.Dir().c_str(), 0755), 0);
  const std::string old = "[Allgemein]\nName=X\n[Funktionen]\n" + std::string(9000, 'x') + "=1\n";
  const std::string path = dir.Write("Dralvent.INI", old);
  ASSERT_EQ(chown(path.c_str(), nobody->uid, nobody->gid), 0);
  // The limit is set inside the function that RunAs calls, so it is in force where the write
  // happens.
  const std::optional<std::string> failure = test::RunAs(*nobody, [&path] {
    test::FileSizeLimit limit(4096);  // the new file is larger than the old one
    return WriteComThree(path);
  });
  EXPECT_EQ(failure, "Kann nicht nach " + path + " schreiben");
  // A write in place has no untouched copy under another name to fall back on, so the old bytes
  // must still be complete in the file itself after the failure.
  EXPECT_EQ(dir.Read("Dralvent.INI"), old);
}

TEST(ProfileWrite, ComThroughWriteProfileIntegerTo) {
  test::TempDir dir;
  const std::string before =
      "; Anlage\r\n[Allgemein]\r\nName=Test\r\nModemInit=ATZ\r\n\r\n[Funktionen]\r\nA=1\r\n";
  const std::string path = dir.Write("Dralvent.INI", before);
  // The section has no Com yet, so the key is added after ModemInit and before the blank line that
  // separates the sections. The comment at the top and the other section stay as they were.
  WriteProfileIntegerTo(path, "Allgemein", "Com", 3);
  EXPECT_EQ(dir.Read("Dralvent.INI"),
            "; "
            "Anlage\r\n[Allgemein]\r\nName=Test\r\nModemInit=ATZ\r\nCom=3\r\n\r\n[Funktionen]\r\nA="
            "1\r\n");
  TSettings settings;
  TStringList variables, functions;
  // Set to a value other than 3 beforehand, so that the 3 below can come from nowhere but the
  // file.
  settings.Com = 0;
  LoadSettingsFrom(path, settings, variables, functions);
  EXPECT_EQ(settings.Com, 3);
}

}  // namespace
}  // namespace zv
