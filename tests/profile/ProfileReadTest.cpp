/*
 * Writes small profile files into a temporary folder, reads them through TIniFile and compares
 * strings, integers, key lists and line numbers with the expected ones. Many checks are tables of
 * cases, where each case gets its own folder and object, because an object keeps the text it read
 * first. Other parts cover paths that exist but cannot be read, the 8192-byte limit of a key list,
 * and inputs of ten megabytes. Strings go in and out as Windows-1252 bytes, while a file with a
 * byte order mark is taken as UTF-8.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <random>

#include "profile/Profile.h"
#include "support/OtherUser.h"
#include "support/TempDir.h"
#include "text/Errors.h"

namespace zv {
namespace {

using namespace std::string_literals;

// No case's file holds this text, so getting it back proves that the default was used and not a
// value from the file.
constexpr const char* kDefault = "DEF";

struct ReadCase {
  const char* name;
  std::string file;
  std::string section;
  std::string key;
  // An empty string is not the same as nothing here: "k=" must give "", while a missing key must
  // give the default.
  std::optional<std::string> expected;  // nothing: the default
};

class ProfileReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProfileReadTest, ReadsTheValue) {
  const ReadCase& c = GetParam();
  test::TempDir dir;
  TIniFile ini(dir.Write("p.ini", c.file));
  EXPECT_EQ(ini.ReadString(c.section, c.key, kDefault), c.expected.value_or(kDefault));
}

// Names count up to their 127th character. These two fill that length exactly, so anything
// appended, as in "xyz" against "abc", must make no difference, while a name of 126 must still be
// told apart.
const std::string k127(127, 'K');
const std::string s127(127, 'S');

// Literals with a NUL inside carry the s suffix, since a plain literal would end at the NUL and
// the case would lose the rest of its file. In Utf8WithBom the bytes C3 A4 and E2 82 AC become E4
// and 80; a character outside Windows-1252 becomes "?". QuotesGoBeforeCut has 302 characters after
// the equals sign: the quotes go first and then 255 remain, whereas cutting first would leave the
// opening quote in the value.
INSTANTIATE_TEST_SUITE_P(
    FileFormat, ProfileReadTest,
    ::testing::Values(
        ReadCase{"CrLf", "[A]\r\nk=v\r\nj=w\r\n", "A", "j", "w"},
        ReadCase{"Lf", "[A]\nk=v\nj=w\n", "A", "j", "w"},
        ReadCase{"LoneCr", "[A]\rk=v\rj=w", "A", "j", "w"},
        ReadCase{"MixedLineEnds", "[A]\r\nx=1\ry=2\nk=v\r\r\nj=w", "A", "j", "w"},
        ReadCase{"CrDoesNotStayInValue", "[A]\rk=v\r", "A", "k", "v"},
        ReadCase{"LastLineWithoutEnd", "[A]\nk=v", "A", "k", "v"},
        ReadCase{"NulEndsValue", "[A]\nk=ab\0cd\nj=w"s, "A", "k", "ab"},
        ReadCase{"KeysAfterNulStillSeen", "[A]\nk=ab\0cd\nj=w"s, "A", "j", "w"},
        ReadCase{"BlanksTrimmed",
                 "[A]\n \t\v\f\x1Ak \t= \x1A"
                 "v w\f\v\t \n",
                 "A", "k", "v w"},
        ReadCase{"NoBreakSpaceIsNoBlank", "[A]\nk=\xA0v\xA0\n", "A", "k", "\xA0v\xA0"},
        ReadCase{"NoBreakSpaceInName", "[A]\n\xA0k=v\n", "A", "k", std::nullopt},
        ReadCase{"HeaderToLastBracket", "[A] x]junk\nk=v\n", "A] x", "k", "v"},
        ReadCase{"HeaderNameTrimmed", "  [ \tA  ]  \nk=v\n", "A", "k", "v"},
        ReadCase{"BracketLineWithoutCloseIsNoHeader", "[A]\n[B\nk=v\n", "A", "k", "v"},
        ReadCase{"UnclosedSectionDoesNotExist", "[A]\n[B\nk=v\n", "B", "k", std::nullopt},
        ReadCase{"SectionTwiceFirstCounts", "[A]\nk=1\n[B]\n[A]\nk=2\nj=3\n", "A", "k", "1"},
        ReadCase{"SecondOccurrenceIgnored", "[A]\nk=1\n[B]\n[A]\nk=2\nj=3\n", "A", "j",
                 std::nullopt},
        ReadCase{"SectionEndsAtNextHeader", "[A]\nk=1\n[B]\nj=2\n", "A", "j", std::nullopt},
        ReadCase{"SemicolonComment", "[A]\n;k=1\n  ; k=2\nk=3\n", "A", "k", "3"},
        ReadCase{"OnlyCommentGivesDefault", "[A]\n ;k=1\n", "A", "k", std::nullopt},
        ReadCase{"HashIsNoComment", "[A]\n#k=1\n", "A", "#k", "1"},
        ReadCase{"SlashesAreNoComment", "[A]\n//k=1\n", "A", "//k", "1"},
        ReadCase{"NoCommentAtLineEnd", "[A]\nk=1 ; two\n", "A", "k", "1 ; two"},
        ReadCase{"LinesBeforeFirstSectionIgnored", "k=1\n[A]\nj=2\n", "A", "k", std::nullopt},
        ReadCase{"DoubleQuotesStripped", "[A]\nk=\"a b\"\n", "A", "k", "a b"},
        ReadCase{"SingleQuotesStripped", "[A]\nk= 'a' \n", "A", "k", "a"},
        ReadCase{"QuotesInsideTrimmedValue", "[A]\nk=\" a \"\n", "A", "k", " a "},
        ReadCase{"MismatchedQuotesStay", "[A]\nk=\"a'\n", "A", "k", "\"a'"},
        ReadCase{"LoneQuoteStays", "[A]\nk=\"\n", "A", "k", "\""},
        ReadCase{"PairOfQuotesIsEmpty", "[A]\nk=\"\"\n", "A", "k", ""},
        ReadCase{"InnerQuotesStay", "[A]\nk=a\"b\"\n", "A", "k", "a\"b\""},
        ReadCase{"OnlyOuterPairGoes", "[A]\nk=\"\"a\"\"\n", "A", "k", "\"a\""},
        ReadCase{"LineWithoutEqualsIsNoKey", "[A]\nk\n", "A", "k", std::nullopt},
        ReadCase{"KeyAfterLineWithoutEquals", "[A]\nk\nk=v\n", "A", "k", "v"},
        ReadCase{"EmptyNameSkipped", "[A]\n=x\n \t=y\nk=v\n", "A", "k", "v"},
        ReadCase{"ValueMayHoldEquals", "[A]\nk=a=b\n", "A", "k", "a=b"},
        ReadCase{"FirstOccurrenceWins", "[A]\nk=1\nK=2\nk=3\n", "A", "k", "1"},
        ReadCase{"EmptyValueIsNoDefault", "[A]\nk=\n", "A", "k", ""},
        ReadCase{"BlankValueIsEmpty", "[A]\nk=  \t\n", "A", "k", ""},
        ReadCase{"NamesWithoutCase", "[aLLgemein]\nmODEMiNIT=v\n", "Allgemein", "ModemInit", "v"},
        ReadCase{"OnlyAsciiLettersFolded", "[A]\n\xE4=v\n", "A", "\xC4", std::nullopt},
        ReadCase{"KeyComparedBy127Chars", "[A]\n" + k127 + "xyz=v\n", "A", k127 + "abc", "v"},
        ReadCase{"KeyOf126DiffersFrom127", "[A]\n" + k127 + "=v\n", "A", k127.substr(1),
                 std::nullopt},
        ReadCase{"SectionComparedBy127Chars", "[" + s127 + "x]\nk=v\n", s127 + "y", "k", "v"},
        ReadCase{"ValueCutTo255", "[A]\nk=" + std::string(300, 'v') + "\n", "A", "k",
                 std::string(255, 'v')},
        ReadCase{"QuotesGoBeforeCut", "[A]\nk=\"" + std::string(300, 'v') + "\"\n", "A", "k",
                 std::string(255, 'v')},
        ReadCase{"Utf8WithBom", "\xEF\xBB\xBF[A]\nk=\xC3\xA4\xE2\x82\xAC\n", "A", "k", "\xE4\x80"},
        ReadCase{"Utf8OutsideCp1252", "\xEF\xBB\xBF[A]\nk=\xE2\x98\x83\n", "A", "k", "?"},
        ReadCase{"Utf8KeyName", "\xEF\xBB\xBF[A]\n\xC3\xA4=1\n", "A", "\xE4", "1"},
        ReadCase{"NoBomMeansCp1252", "[A]\nk=\xC3\xA4\n", "A", "k", "\xC3\xA4"},
        ReadCase{"EmptyFile", "", "A", "k", std::nullopt},
        ReadCase{"NoSections", "k=v\nj=w\n", "A", "k", std::nullopt}),
    [](const ::testing::TestParamInfo<ReadCase>& p) { return std::string(p.param.name); });

TEST(ProfileRead, MissingFileGivesDefaults) {
  test::TempDir dir;
  TIniFile ini(dir.Path("none.ini"));
  EXPECT_EQ(ini.ReadString("A", "k", "d"), "d");
  EXPECT_EQ(ini.ReadInteger("A", "k", 7), 7);
  EXPECT_TRUE(ini.ReadSectionKeys("A").empty());
}

TEST(ProfileRead, DanglingLinkGivesDefaults) {
  test::TempDir dir;
  // The link itself exists but its target does not, so opening it fails as for a missing file and
  // must not count as an unreadable profile.
  ASSERT_EQ(symlink(dir.Path("nowhere").c_str(), dir.Path("p.ini").c_str()), 0);
  TIniFile ini(dir.Path("p.ini"));
  EXPECT_EQ(ini.ReadString("A", "k", "d"), "d");
}

// Something stands at the path that cannot be read: the read fails and says what it is,
// without blocking on a pipe and without reading a device that never ends.
struct UnreadableCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture and get the path as their
  // argument.
  void (*make)(const std::string& path);
  std::string reason;
  bool asNobody = false;  // root reads a file of any mode
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const UnreadableCase& c, std::ostream* os) {
  *os << c.name;
}

// ASSERT_EQ returns from the function it stands in, which is why this helper and the lambdas that
// create the files return void.
void Link(const char* target, const std::string& path) {
  ASSERT_EQ(symlink(target, path.c_str()), 0);
}

class UnreadableProfileTest : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadableProfileTest, FailsWithTheReason) {
  const UnreadableCase& c = GetParam();
  const std::optional<test::OtherUser> nobody = test::Nobody();
  if (c.asNobody && !nobody) GTEST_SKIP() << "needs root and the user nobody";
  test::TempDir dir;
  // The other user must be able to pass through the folder. Otherwise NoPermission would get its
  // "Permission denied" from the folder and never test the mode of the file.
  ASSERT_EQ(chmod(dir.Dir().c_str(), 0755), 0);
  const std::string path = dir.Path("p.ini");
  c.make(path);
  // Gives the outcome back as a string in both cases, so that it can be handed on by RunAs. "read"
  // can never equal the expected message, so a read that succeeds fails the test.
  const auto read = [&path]() -> std::string {
    try {
      TIniFile(path).ReadString("A", "k", "d");
      return "read";
    } catch (const Exception& e) {
      return e.Message();
    }
  };
  // An empty optional from RunAs compares unequal to any string, so a run without a result fails
  // the check below as well.
  const std::optional<std::string> message = c.asNobody ? test::RunAs(*nobody, read) : read();
  EXPECT_EQ(message, "Profil " + path + " kann nicht gelesen werden: " + c.reason);
}

// Folder, ReadFails and NoPermission expect the system's own error text, while the pipe, the
// device and the socket expect a German description of what stands there. The umlaut is the single
// byte E4, as elsewhere in the program's messages.
INSTANTIATE_TEST_SUITE_P(
    Kinds, UnreadableProfileTest,
    ::testing::Values(
        UnreadableCase{"Folder", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0755), 0); },
                       "Is a directory"},
        UnreadableCase{"Fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
                       "eine benannte Pipe (FIFO), keine Datei"},
        UnreadableCase{"Device", [](const std::string& p) { Link("/dev/zero", p); },
                       "ein Ger\xE4t, keine Datei"},
        UnreadableCase{
            "Socket",
            [](const std::string& p) {
              // Binding a Unix socket to a path creates the entry in the folder, and closing the
              // descriptor does not remove it, so the path still names a socket when the profile
              // is read.
              const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
              sockaddr_un address{};
              address.sun_family = AF_UNIX;
              // The address is zeroed above and the copy leaves out the last byte, so the path
              // always ends with a NUL. A longer path would be cut, and the socket would then
              // stand under another name.
              p.copy(address.sun_path, sizeof address.sun_path - 1);
              ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
              close(fd);
            },
            "ein Socket, keine Datei"},
        // Reading a process's memory from address 0 fails in read(), past open and fstat.
        UnreadableCase{"ReadFails", [](const std::string& p) { Link("/proc/self/mem", p); },
                       "Input/output error"},
        UnreadableCase{"NoPermission",
                       [](const std::string& p) {
                         // The unnamed stream is destroyed at the end of this statement, so the
                         // text is written and the file closed before the mode is taken away.
                         std::ofstream(p) << "[A]\nk=v\n";
                         ASSERT_EQ(chmod(p.c_str(), 0), 0);
                       },
                       "Permission denied", true}),
    [](const ::testing::TestParamInfo<UnreadableCase>& p) { return std::string(p.param.name); });

TEST(ProfileRead, IntegersThroughTheProfileReader) {
  test::TempDir dir;
  // Both "0x1F" and "$1f" are hexadecimal and give 31. What is not a whole number, here "1.5", a
  // bare "0x" and an empty value, gives the default 9 just as a missing key does; "1.5" is not cut
  // to 1. The blank before 7 is gone before the number is parsed.
  TIniFile ini(dir.Write("p.ini", "[A]\na=15\nb=0x1F\nc=$1f\nd=-2\ne=1.5\nf=0x\ng=\nh= 7\n"));
  const std::vector<std::pair<const char*, std::int32_t>> expected = {
      {"a", 15}, {"b", 31}, {"c", 31}, {"d", -2},     {"e", 9},
      {"f", 9},  {"g", 9},  {"h", 7},  {"missing", 9}};
  for (const auto& [key, value] : expected) EXPECT_EQ(ini.ReadInteger("A", key, 9), value) << key;
}

TEST(ProfileRead, ReadsTheFileOnceAndKeepsIt) {
  test::TempDir dir;
  const std::string path = dir.Write("p.ini", "[A]\nk=1\n[B]\nk=2\n");
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("A", "k", ""), "1");
  // The file changes between two reads of the same object. Section B has not been asked for
  // before, so getting "2" shows that the whole text was kept and not just the values already
  // looked up. A new object reads the new file and gets "4".
  dir.Write("p.ini", "[A]\nk=3\n[B]\nk=4\n");
  EXPECT_EQ(ini.ReadString("B", "k", ""), "2");
  EXPECT_EQ(TIniFile(path).ReadString("B", "k", ""), "4");
}

TEST(ProfileRead, OverATextReadAlreadyTheFileIsNotRead) {
  test::TempDir dir;
  // No file exists at this path, so a reader that went to the disk would give "d" instead of "2".
  TIniFile ini(dir.Path("none.ini"), "[A]\nk=1\n[B]\nk=2\nK=3\n");
  EXPECT_EQ(ini.ReadString("B", "k", "d"), "2");
  EXPECT_EQ(ini.Text(), "[A]\nk=1\n[B]\nk=2\nK=3\n");
  EXPECT_EQ(ini.KeyLine("b", "K"), 4u);  // the first of the name, where the value comes from
  EXPECT_EQ(ini.KeyLine("B", "j"), 0u);
  EXPECT_EQ(ini.KeyLine("C", "k"), 0u);
}

TEST(ProfileRead, NamesCompareAsTheReaderComparesThem) {
  const std::string long127(127, 'n');
  struct Pair {
    std::string a, b;
    int order;
  };
  // The order must be exactly -1, 0 or 1. ASCII letters compare without case, but C4 and E4, the
  // two cases of one umlaut, stay different. The long names differ in their 128th character, which
  // is past the compared length, so they are equal.
  for (const Pair& p : {Pair{"Allgemein", "aLLGEMEIN", 0}, Pair{"\xC4", "\xE4", -1},
                        Pair{long127 + "x", long127 + "y", 0}, Pair{"A", "AB", -1},
                        Pair{"b", "A", 1}, Pair{"", "", 0}}) {
    EXPECT_EQ(CompareProfileNames(p.a, p.b), p.order) << p.a << " " << p.b;
    // Swapping the names must turn the sign around; a comparison without that symmetry could not
    // serve for sorting or searching.
    EXPECT_EQ(CompareProfileNames(p.b, p.a), -p.order) << p.a << " " << p.b;
    // Equal names must have equal hashes, or a lookup by hash would miss a key spelled with other
    // letters or with a different tail after 127 characters. Unequal names may share a hash, so
    // nothing is checked for them.
    if (p.order == 0) {
      EXPECT_EQ(ProfileNameHash(p.a), ProfileNameHash(p.b)) << p.a;
    }
  }
}

TEST(ProfileSectionKeys, FileOrderWithoutCommentsAndNonKeys) {
  test::TempDir dir;
  TIniFile ini(
      dir.Write("p.ini", "x=0\n[F]\nb=1\n;c=2\n a =3\nx\n=4\nB=5\nq=\n[G]\nz=1\n[F]\ny=6\n"));
  // Both "b" and "B" are listed although they compare equal: the list does not merge duplicates,
  // even though a read by name finds the first. The comment, the line without an equals sign and
  // the line without a name are left out, and so is the second "[F]" with its key y.
  EXPECT_EQ(ini.ReadSectionKeys("F"), (std::vector<std::string>{"b", "a", "B", "q"}));
  EXPECT_EQ(ini.ReadSectionKeys("g"), (std::vector<std::string>{"z"}));
  EXPECT_TRUE(ini.ReadSectionKeys("H").empty());
}

TEST(ProfileSectionKeys, NamesAreCutTo127) {
  test::TempDir dir;
  TIniFile ini(dir.Write("p.ini", "[F]\n" + std::string(200, 'n') + "=1\n"));
  EXPECT_EQ(ini.ReadSectionKeys("F"), (std::vector<std::string>{std::string(127, 'n')}));
}

// 63 names of 127 characters take 63 * 128 = 8064 bytes of the 8192; what is left holds
// one name of at most 126 characters, its NUL and the list's final NUL.
struct BufferCase {
  const char* name;
  // Each length must be at least 1, because the first character of a name is its distinguishing
  // letter.
  std::vector<std::size_t> tail;      // lengths of the names after the 63
  std::vector<std::size_t> expected;  // lengths seen after the 63
};

class SectionKeyBufferTest : public ::testing::TestWithParam<BufferCase> {};

TEST_P(SectionKeyBufferTest, SeesWhatFitsInto8192Bytes) {
  std::string file = "[F]\n";
  std::vector<std::string> names;
  for (int i = 0; i < 63; ++i) {
    char prefix[8];
    // The three digits and 124 letters make exactly 127 characters. The digits stand in front,
    // inside the compared length, so the 63 names differ.
    std::snprintf(prefix, sizeof prefix, "%03d", i);
    names.push_back(prefix + std::string(124, 'a'));
  }
  for (std::size_t i = 0; i < GetParam().tail.size(); ++i)
    names.push_back(std::string(1, static_cast<char>('p' + i)) +
                    std::string(GetParam().tail[i] - 1, 'z'));
  for (const auto& n : names) file += n + "=v\n";
  test::TempDir dir;
  TIniFile ini(dir.Write("p.ini", file));
  const auto keys = ini.ReadSectionKeys("F");
  // The number of keys is asserted before the loops, because they index into the list and a
  // shorter one would be read past its end.
  ASSERT_EQ(keys.size(), 63 + GetParam().expected.size());
  for (std::size_t i = 0; i < 63; ++i) EXPECT_EQ(keys[i], names[i]);
  // A name that was cut must be a prefix of the one in the file, so the expected length alone
  // describes it.
  for (std::size_t i = 0; i < GetParam().expected.size(); ++i)
    EXPECT_EQ(keys[63 + i], names[63 + i].substr(0, GetParam().expected[i]));
}

// After the 63 names 128 bytes are left. In ThirdIsCut the two names of 60 take 61 each with their
// NULs, leaving 6; the final NUL and the name's own NUL take 2, so 4 of the 5 characters fit. In
// CutToOne 124 takes 125, and of the remaining 3 bytes one holds a character. In NothingLeftForCut
// 125 takes 126, the last 2 bytes are both NULs, and the next name disappears instead of being
// listed as empty.
INSTANTIATE_TEST_SUITE_P(Limit, SectionKeyBufferTest,
                         ::testing::Values(BufferCase{"LastFitsExactly", {126, 5}, {126}},
                                           BufferCase{"OneTooLongIsCut", {127, 5}, {126}},
                                           BufferCase{"ThreeFitExactly", {60, 60, 4}, {60, 60, 4}},
                                           BufferCase{"ThirdIsCut", {60, 60, 5}, {60, 60, 4}},
                                           BufferCase{"SecondFitsExactly", {60, 65, 3}, {60, 65}},
                                           BufferCase{"ThirdCutToOne", {60, 63, 5}, {60, 63, 1}},
                                           BufferCase{"CutToOne", {124, 3}, {124, 1}},
                                           BufferCase{"NothingLeftForCut", {125, 3}, {125}}),
                         [](const ::testing::TestParamInfo<BufferCase>& p) {
                           return std::string(p.param.name);
                         });

// Hostile or broken files must read as defaults, in one linear pass.
struct HostileCase {
  const char* name;
  // A function instead of a finished string, so that the table does not hold all the ten-megabyte
  // texts at once; each is built when its case runs.
  std::string (*make)();
};

class HostileProfileTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileProfileTest, ReadsAsDefaults) {
  test::TempDir dir;
  const std::string path = dir.Write("p.ini", GetParam().make());
  const auto start = std::chrono::steady_clock::now();
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("Allgemein", "ModemInit", "AT&FX3"), "AT&FX3");
  EXPECT_EQ(ini.ReadInteger("Allgemein", "Com", 1), 1);
  EXPECT_TRUE(ini.ReadSectionKeys("Funktionen").empty());
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  // The time is printed for whoever reads the log. No limit is checked, so the outcome does not
  // depend on the speed of the machine.
  std::printf("%s: %lld ms\n", GetParam().name, static_cast<long long>(ms.count()));
}

constexpr std::size_t k10MB = 10 * 1024 * 1024;

INSTANTIATE_TEST_SUITE_P(
    TenMegabytes, HostileProfileTest,
    ::testing::Values(
        HostileCase{"RandomBytes",
                    [] {
                      // The seed is fixed and the standard defines the sequence of mt19937, so
                      // each run gets the same bytes and a failure can be repeated.
                      std::mt19937 gen(42);
                      std::string s(k10MB, '\0');
                      for (char& c : s) c = static_cast<char>(gen() & 0xFF);
                      return s;
                    }},
        HostileCase{"NulBytes", [] { return std::string(k10MB, '\0'); }},
        HostileCase{"OneLongLine", [] { return "[Allgemein]\n" + std::string(k10MB, 'x'); }},
        HostileCase{"OneLongHeaderLine", [] { return "[" + std::string(k10MB, '['); }},
        HostileCase{"LongLineOfEquals", [] { return "[Allgemein]\n" + std::string(k10MB, '='); }},
        HostileCase{"NoSections",
                    [] {
                      std::string s;
                      while (s.size() < k10MB) s += "ModemInit=x\r\nCom=5\n";
                      return s;
                    }},
        HostileCase{"OnlyLineEnds", [] { return std::string(k10MB, '\r'); }},
        HostileCase{"ManyOtherSections",
                    [] {
                      std::string s;
                      // The numbers make every header different and none matches, so the search
                      // has to go through all sections to the end of the file.
                      for (int i = 0; s.size() < k10MB; ++i)
                        s += "[S" + std::to_string(i) + "]\nk=v\n";
                      return s;
                    }},
        HostileCase{"BomAndBrokenUtf8",
                    [] { return "\xEF\xBB\xBF" + std::string(k10MB, '\xC3'); }}),
    [](const ::testing::TestParamInfo<HostileCase>& p) { return std::string(p.param.name); });

// What it costs is bench/profile_read_bench's figure.
TEST(ProfileRead, HugeSectionOfDistinctKeysReadsEveryKeyToTheLast) {
  std::string file = "[Funktionen]\n";
  int count = 0;
  for (; file.size() < k10MB; ++count)
    file += "k" + std::to_string(count) + "=v" + std::to_string(count) + "\n";
  test::TempDir dir;
  TIniFile ini(dir.Write("p.ini", file));
  const auto keys = ini.ReadSectionKeys("Funktionen");
  // The list ends at its 8192 bytes, long before the file does. The first 1000 names take 4890
  // bytes with their NULs and the following ones 6 each, so it holds about 1550 names.
  ASSERT_GT(keys.size(), 1000u);
  for (const auto& key : keys)
    ASSERT_EQ(ini.ReadString("Funktionen", key, ""), "v" + key.substr(1));
  // The listed keys are near the start, so the last key of the file is read by itself, with a
  // capital K to go through the comparison without case. The number after it was never written and
  // must give the default.
  const std::string last = std::to_string(count - 1);
  EXPECT_EQ(ini.ReadString("Funktionen", "K" + last, ""), "v" + last);
  EXPECT_EQ(ini.ReadString("Funktionen", "k" + std::to_string(count), "d"), "d");
}

}  // namespace
}  // namespace zv
