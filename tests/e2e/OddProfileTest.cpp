// Profiles that are no profiles: huge, binary, full of zero bytes, without sections.
// They give the defaults, and the program starts on them without delay.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "Program.h"
#include "profile/Settings.h"
#include "text/StringList.h"

namespace zv {
namespace {

// Generators build malformed profiles in memory, and a table hands each one to two parameterised
// tests. One loads the bytes directly into settings already filled with other values and compares
// them with a freshly constructed TSettings. The other runs the real program in batch mode beside
// the same bytes and checks its output and the folder afterwards. The generators are
// deterministic, so both tests get identical bytes for a case.
constexpr std::size_t kTenMegabytes = 10 * 1024 * 1024;

std::string RandomBytes(std::size_t n, unsigned seed) {
  // The standard fixes mt19937's sequence, so a seed gives the same bytes on every run and a
  // failure can be repeated.
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

std::string ManySections() {
  std::string s;
  // The size is checked only between sections, so the result ends with a whole section, slightly
  // over the limit.
  for (int section = 0; s.size() < kTenMegabytes; ++section) {
    s += "[Teil " + std::to_string(section) + "]\r\n";
    for (int key = 0; key < 100; ++key)
      s += "Schluessel" + std::to_string(key) + "=Wert " + std::to_string(section) + "\r\n";
  }
  return s;
}

std::string OneLine() {
  // Com=3 follows the bracket on the same line, with no line break anywhere, so it must not count
  // as a setting.
  return "[Allgemein" + std::string(kTenMegabytes, 'x') + "]Com=3";
}

std::string ZeroBytes() {
  return std::string(4096, '\0') + "\r\n" + std::string(4096, '\0') + "\n" +
         std::string(100000, '\0');
}

std::string NoSections() {
  std::string s;
  // Real key names, but no section header ever precedes them: neither Com=3 nor the Nacht entry
  // may be taken over.
  for (int i = 0; i < 1000; ++i) s += "Name=Ohne\r\nCom=3\r\nModemInit=ATZ\r\nNacht=*44#\r\n";
  return s;
}

struct OddProfile {
  const char* name;
  std::string (*make)();
};

const OddProfile kOddProfiles[] = {
    {"TenMegabytesOfSections", ManySections},
    {"TenMegabytesInOneLine", OneLine},
    {"BinaryBytes", [] { return RandomBytes(1024 * 1024, 11); }},
    {"ZeroBytes", ZeroBytes},
    {"NoSections", NoSections},
};

class OddProfileTest : public ::testing::TestWithParam<OddProfile> {};

TEST_P(OddProfileTest, GivesTheDefaults) {
  test::TempDir dir;
  const std::string path = dir.Write("Dralvent.INI", GetParam().make());
  TSettings settings;
  // Preset so that a load which merely left the fields untouched would show.
  settings.Com = 7;
  settings.Name = "vorher";
  settings.WaitStart = 1;
  TStringList variables;
  TStringList functions;
  LoadSettingsFrom(path, settings, variables, functions);
  const TSettings defaults;
  EXPECT_EQ(settings.Name, defaults.Name.str());
  EXPECT_EQ(settings.Com, defaults.Com);
  EXPECT_EQ(settings.ModemInit, defaults.ModemInit.str());
  EXPECT_EQ(settings.DialPrefix, defaults.DialPrefix.str());
  EXPECT_EQ(settings.DialSuffix, defaults.DialSuffix.str());
  EXPECT_EQ(settings.WaitModemInit, defaults.WaitModemInit);
  EXPECT_EQ(settings.WaitStart, defaults.WaitStart);
  EXPECT_EQ(settings.WaitComma, defaults.WaitComma);
  EXPECT_EQ(settings.WaitNumber, defaults.WaitNumber);
  EXPECT_EQ(variables.Count(), 0);
  EXPECT_EQ(functions.Count(), 0);
}

// The time is printed, not judged; the run's timeout only proves that it ends.
TEST_P(OddProfileTest, ProgramStartsOnItAndLeavesItAlone) {
  test::ProgramCopy program;
  const std::string bytes = GetParam().make();
  program.Dir().Write("Dralvent.INI", bytes);
  const test::RunResult r = program.Run({"D", "123"}, std::chrono::seconds(20));
  std::printf("[ figures  ] %s: %zu bytes, batch D headless in %.3f s\n", GetParam().name,
              bytes.size(), r.seconds);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Sendebefehl:\n123\n");
  // Compared by length and content, so embedded zero bytes count too.
  EXPECT_EQ(program.Dir().Read("Dralvent.INI"), bytes);
  EXPECT_EQ(program.Files(), (std::vector<std::string>{"Dralvent.INI"}));
}

INSTANTIATE_TEST_SUITE_P(Profiles, OddProfileTest, ::testing::ValuesIn(kOddProfiles),
                         [](const ::testing::TestParamInfo<OddProfile>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
}  // namespace zv
