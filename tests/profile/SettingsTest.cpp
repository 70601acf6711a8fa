/*
 * Checks how LoadSettingsFrom turns a profile file into a TSettings and two string lists. Each
 * test writes a small file into a temporary folder, loads it and compares the outcome as text. The
 * parameterised suite covers the nine scalar fields, which a load sets afresh from [Allgemein] or
 * resets to defaults. The SettingsMerge tests cover the lists, which [Variablen] and [Funktionen]
 * are merged into, so what they held before the call matters. They also pin the length limits and
 * what a missing or unreadable file leaves behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "profile/Settings.h"
#include "support/TempDir.h"
#include "text/Errors.h"

namespace zv {
namespace {

// All nine fields as one line, so that a case states every one of them.
std::string Render(const TSettings& s) {
  return s.Name.str() + "|" + std::to_string(s.Com) + "|" + s.ModemInit.str() + "|" +
         s.DialPrefix.str() + "|" + s.DialSuffix.str() + "|" + std::to_string(s.WaitModemInit) +
         "|" + std::to_string(s.WaitStart) + "|" + std::to_string(s.WaitComma) + "|" +
         std::to_string(s.WaitNumber);
}

// Begins with a bar because the default Name is empty, which lets the NameCutTo80 case simply put
// its 80 characters in front. The empty place after ATDT is DialSuffix.
const std::string kDefaults = "|1|AT&FX3|ATDT||3000|4000|2000|500";

struct SettingsCase {
  // Becomes the last part of the test's name, so it must be unique in the suite and hold only
  // letters, digits and underscores.
  const char* name;
  std::string file;
  // The fields after the load, in the form Render gives them.
  std::string expected;
};

class SettingsTest : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsTest, ReadsTheNineKeys) {
  test::TempDir dir;
  const std::string path = dir.Write("Dralvent.INI", GetParam().file);
  TSettings settings;
  // Every field starts far from its default, so that each one must be set.
  settings.Name = "old";
  settings.Com = 9;
  settings.ModemInit = "old";
  settings.DialPrefix = "old";
  settings.DialSuffix = "old";
  settings.WaitModemInit = settings.WaitStart = settings.WaitComma = settings.WaitNumber = 1;
  // The call needs both lists, but this suite does not look at them; the NoGeneralSection case
  // only shows that a Com under [Funktionen] leaves the field at 1.
  TStringList variables, functions;
  LoadSettingsFrom(path, settings, variables, functions);
  EXPECT_EQ(Render(settings), GetParam().expected);
}

// 25 characters without a repeating pattern at the front, so the expected first 20,
// ATZ12345678901234567, cannot be mistaken for another stretch of the value.
const std::string k25 = "ATZ1234567890123456789XYQ";
const std::string k100(100, 'n');

// Com keeps the low 16 bits as a signed number: 65536 gives 0, 65535 gives -1 and 0x10003 gives 3.
// The waits are not narrowed like that in these cases: 0x10 gives 16 and -500 stays negative. Text
// that is no whole number, such as abc, 1.5 or nothing, yields the default, whereas an empty
// ModemInit is a value of its own and stays empty.
INSTANTIATE_TEST_SUITE_P(
    Keys, SettingsTest,
    ::testing::Values(
        SettingsCase{"NoGeneralSection", "[Funktionen]\nCom=7\n", kDefaults},
        SettingsCase{"EmptyFile", "", kDefaults},
        SettingsCase{"AllKeys",
                     "[Allgemein]\nName=Anlage\nCom=2\nModemInit=ATZ\nDialPrefix=ATDP\n"
                     "DialSuffix=;\nWaitModemInit=10\nWaitStart=20\nWaitComma=30\nWaitNumber=40\n",
                     "Anlage|2|ATZ|ATDP|;|10|20|30|40"},
        SettingsCase{"ComZero", "[Allgemein]\nCom=0\n", "|0|AT&FX3|ATDT||3000|4000|2000|500"},
        SettingsCase{"ComNotANumber", "[Allgemein]\nCom=abc\n", kDefaults},
        SettingsCase{"ComLow16Bits", "[Allgemein]\nCom=65536\n",
                     "|0|AT&FX3|ATDT||3000|4000|2000|500"},
        SettingsCase{"ComWrapsNegative", "[Allgemein]\nCom=65535\n",
                     "|-1|AT&FX3|ATDT||3000|4000|2000|500"},
        SettingsCase{"ComHex", "[Allgemein]\nCom=0x10003\n", "|3|AT&FX3|ATDT||3000|4000|2000|500"},
        SettingsCase{"EmptyModemInit", "[Allgemein]\nModemInit=\n", "|1||ATDT||3000|4000|2000|500"},
        SettingsCase{"WaitStartHex", "[Allgemein]\nWaitStart=0x10\n",
                     "|1|AT&FX3|ATDT||3000|16|2000|500"},
        SettingsCase{"WaitStartNegative", "[Allgemein]\nWaitStart=-500\n",
                     "|1|AT&FX3|ATDT||3000|-500|2000|500"},
        SettingsCase{"WaitNotANumber", "[Allgemein]\nWaitComma=1.5\nWaitNumber=\n", kDefaults},
        SettingsCase{"ModemInitCutTo20", "[Allgemein]\nModemInit=" + k25 + "\n",
                     "|1|" + k25.substr(0, 20) + "|ATDT||3000|4000|2000|500"},
        SettingsCase{"DialFieldsCutTo20",
                     "[Allgemein]\nDialPrefix=" + std::string(21, 'p') +
                         "\nDialSuffix=" + std::string(22, 's') + "\n",
                     "|1|AT&FX3|" + std::string(20, 'p') + "|" + std::string(20, 's') +
                         "|3000|4000|2000|500"},
        SettingsCase{"NameCutTo80", "[Allgemein]\nName=" + k100 + "\n",
                     std::string(80, 'n') + kDefaults}),
    [](const ::testing::TestParamInfo<SettingsCase>& p) { return std::string(p.param.name); });

// Copies the list in its order, so a comparison checks positions as well as contents.
std::vector<std::string> Entries(const TStringList& list) {
  std::vector<std::string> v;
  for (int i = 0; i < list.Count(); ++i) v.push_back(list.Strings(i));
  return v;
}

using Entries_t = std::vector<std::string>;

TEST(SettingsMerge, FirstLoadFillsBothListsFromTheirSections) {
  test::TempDir dir;
  const std::string path =
      dir.Write("Dralvent.INI",
                "[Variablen]\nv1=a\nleer=\nv2={=v1}\n"
                "[Funktionen]\nRufumleitung=*21*{?Nummer}#\nAus=\nDoppelt=erste\nZiel=#21#\n"
                "Doppelt=zweite\n");
  TSettings settings;
  TStringList variables, functions;
  LoadSettingsFrom(path, settings, variables, functions);
  // An entry without a value, such as leer or Aus, is left out, and {=v1} is stored unexpanded.
  // The extra parentheses keep the macro from splitting its argument at the comma inside the
  // braces.
  EXPECT_EQ(Entries(variables), (Entries_t{"v1=a", "v2={=v1}"}));
  // For a repeated key the first value counts, so Doppelt stays erste and appears once.
  EXPECT_EQ(Entries(functions),
            (Entries_t{"Rufumleitung=*21*{?Nummer}#", "Doppelt=erste", "Ziel=#21#"}));
}

TEST(SettingsMerge, LaterLoadMergesIntoTheSameLists) {
  test::TempDir dir;
  const std::string path = dir.Write("Dralvent.INI", "[Funktionen]\nA=1\nB=2\nC=3\nD=4\n");
  TSettings settings;
  TStringList variables, functions;
  LoadSettingsFrom(path, settings, variables, functions);
  ASSERT_EQ(Entries(functions), (Entries_t{"A=1", "B=2", "C=3", "D=4"}));
  // B removed, C emptied, A changed, E new.
  dir.Write("Dralvent.INI", "[Funktionen]\nE=5\nA=10\nC=\nD=4\n");
  LoadSettingsFrom(path, settings, variables, functions);
  // A changes in its old place, B survives although the file no longer has it, the emptied C is
  // removed, and E goes to the end although the file names it first.
  EXPECT_EQ(Entries(functions), (Entries_t{"A=10", "B=2", "D=4", "E=5"}));
}

TEST(SettingsMerge, MissingFileKeepsTheListsAndGivesDefaults) {
  test::TempDir dir;
  TSettings settings;
  settings.Com = 5;
  TStringList variables, functions;
  variables.Add("v=1");
  functions.Add("F=2");
  LoadSettingsFrom(dir.Path("none.INI"), settings, variables, functions);
  EXPECT_EQ(Render(settings), kDefaults);
  EXPECT_EQ(Entries(variables), Entries_t{"v=1"});
  EXPECT_EQ(Entries(functions), Entries_t{"F=2"});
}

TEST(SettingsMerge, UnreadableFileFailsAndChangesNothing) {
  test::TempDir dir;
  const std::string path = dir.Path("Dralvent.INI");
  // A folder in the file's place exists but cannot be read as a file, whatever rights the test
  // runs with, unlike a file with its permissions taken away.
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  TSettings settings;
  settings.Com = 5;
  settings.ModemInit = "ATZ";
  TStringList variables, functions;
  variables.Add("v=1");
  functions.Add("F=2");
  const std::string before = Render(settings);
  try {
    LoadSettingsFrom(path, settings, variables, functions);
    ADD_FAILURE() << "a folder read as a profile";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Profil " + path + " kann nicht gelesen werden: Is a directory");
  }
  // Unlike a missing file, which resets the fields to defaults, a failed read must leave Com at 5
  // and ModemInit at ATZ.
  EXPECT_EQ(Render(settings), before);
  EXPECT_EQ(Entries(variables), Entries_t{"v=1"});
  EXPECT_EQ(Entries(functions), Entries_t{"F=2"});
}

TEST(SettingsMerge, LongEntryLosesTheEndOfItsValue) {
  test::TempDir dir;
  const std::string path =
      dir.Write("Dralvent.INI", "[Funktionen]\nFunktion=" + std::string(250, 't') + "\n");
  TSettings settings;
  TStringList variables, functions;
  LoadSettingsFrom(path, settings, variables, functions);
  // The whole entry is limited to 255 characters: the nine of "Funktion=" leave room for 246 of
  // the 250.
  EXPECT_EQ(Entries(functions), Entries_t{"Funktion=" + std::string(246, 't')});
}

// 63 keys of 127 characters take 8064 of the 8192 bytes; a key of 127 characters after
// them is seen with its first 126 only, so it is read by that name.
TEST(SettingsMerge, KeysBeyondTheNameBufferAreNotSeen) {
  std::string file = "[Funktionen]\n";
  Entries_t expected;
  for (int i = 0; i < 63; ++i) {
    // Three digits from 100 to 162 keep the keys distinct and all exactly 127 characters long.
    const std::string key = std::to_string(100 + i) + std::string(124, 'f');
    file += key + "=" + std::to_string(i) + "\n";
    expected.push_back(key + "=" + std::to_string(i));
  }
  const std::string last = "L" + std::string(126, 'x');
  // Three outcomes are told apart here: ganz would show a lookup by the full key, nie a key read
  // past the full buffer, and gekuerzt, the expected one, a lookup by the shortened name.
  file += last + "=ganz\n" + "Danach=nie\n" + last.substr(0, 126) + "=gekuerzt\n";
  expected.push_back(last.substr(0, 126) + "=gekuerzt");
  test::TempDir dir;
  const std::string path = dir.Write("Dralvent.INI", file);
  TSettings settings;
  TStringList variables, functions;
  LoadSettingsFrom(path, settings, variables, functions);
  EXPECT_EQ(Entries(functions), expected);
}

}  // namespace
}  // namespace zv
