// The real program without a display: batch mode D writes to standard output, and
// every start that would need a dialog ends with a message instead.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "Program.h"
#include "support/TempDir.h"

namespace zv {
namespace {

// Starts a copy of the program without a usable display and compares exit code, output and files
// with a table of cases. The first suite covers commands and profiles, the second the ways a
// display can be absent, down to the exact end of standard error. Both look for this message. Its
// literal is split because a hex escape takes in every hex digit after it: the c of "che" and the
// b of "bar" would otherwise join the bytes before them.
const std::string kNoDisplay =
    "Keine grafische Oberfl\xC3\xA4"
    "che verf\xC3\xBC"
    "gbar";
const std::string kProfile = "[Allgemein]\r\nName=Demo\r\nCom=2\r\n[Funktionen]\r\nNacht=*44#\r\n";
// Differs from kProfile only in Com=0, which makes even command D end for want of a display.
const std::string kComZero = "[Allgemein]\r\nName=Demo\r\nCom=0\r\n[Funktionen]\r\nNacht=*44#\r\n";

// One row of the table. An empty errContains means that kNoDisplay must not appear, not that
// standard error must be empty.
struct HeadlessStart {
  const char* name;
  std::optional<std::string> profile;  // Dralvent.INI beside the program, if any
  std::vector<std::string> args;
  int exitCode;
  std::string out;
  std::string errContains;
  bool staleDisplay = false;  // DISPLAY names a display that no server answers
};

class HeadlessStartTest : public ::testing::TestWithParam<HeadlessStart> {};

TEST_P(HeadlessStartTest, EndsAsWithoutADisplayItMust) {
  const HeadlessStart& c = GetParam();
  test::ProgramCopy program;
  if (c.profile) program.Dir().Write("Dralvent.INI", *c.profile);
  // Listed after the profile is written, so that the comparison at the end shows only what the
  // program itself added or removed.
  const auto filesBefore = program.Files();

  const test::RunResult r = program.Run(c.args, std::chrono::seconds(20), c.staleDisplay);
  ASSERT_FALSE(r.timedOut) << r.err;
  EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
  EXPECT_EQ(r.out, c.out);
  if (c.errContains.empty())
    EXPECT_EQ(r.err.find(kNoDisplay), std::string::npos) << r.err;
  else
    EXPECT_NE(r.err.find(c.errContains), std::string::npos) << r.err;
  EXPECT_EQ(program.Files(), filesBefore);
  // Without a profile in the case this compares with nullopt, so the program must not have created
  // one.
  EXPECT_EQ(program.Dir().Read("Dralvent.INI"), c.profile);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, HeadlessStartTest,
    ::testing::Values(
        HeadlessStart{"DisplayJoinsItsParameters",
                      kProfile,
                      {"D", "1", "2", "3"},
                      0,
                      "Sendebefehl:\n123\n",
                      ""},
        HeadlessStart{
            "DisplayInLowerCase", kProfile, {"d", "*21*", "#"}, 0, "Sendebefehl:\n*21*#\n", ""},
        HeadlessStart{
            "DisplayOfAnUmlaut", kProfile, {"D", "\xC3\xA4"}, 0, "Sendebefehl:\n\xC3\xA4\n", ""},
        HeadlessStart{"NoProfileNeedsTheInstallation", std::nullopt, {"D", "1"}, 1, "", kNoDisplay},
        HeadlessStart{"PortZeroNeedsThePrompt", kComZero, {"D", "1"}, 1, "", kNoDisplay},
        HeadlessStart{"PortZeroInSendMode", kComZero, {"S", "1"}, 1, "", kNoDisplay},
        HeadlessStart{"InteractiveStartNeedsTheWindow", kProfile, {}, 1, "", kNoDisplay},
        HeadlessStart{"UnknownCommand", kProfile, {"X"}, 1, "", "Unbekannter Befehl:X"},
        HeadlessStart{
            "UnknownCommandWithoutProfile", std::nullopt, {"X"}, 1, "", "Unbekannter Befehl:X"},
        HeadlessStart{
            "DisplayWithAStaleDisplay", kProfile, {"D", "1"}, 0, "Sendebefehl:\n1\n", "", true},
        HeadlessStart{"InteractiveWithAStaleDisplay", kProfile, {}, 1, "", kNoDisplay, true}),
    [](const ::testing::TestParamInfo<HeadlessStart>& p) { return std::string(p.param.name); });

// The variables a case sets on top of the cleared display environment.
struct NoDisplayStart {
  const char* name;
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
};

class NoDisplayMessageTest : public ::testing::TestWithParam<NoDisplayStart> {};

// Qt's report that it "could not load" a platform plugin "even though it was found"
// reads as a broken installation; where the display is only absent or gone, the
// program's own message says what is wrong.
TEST_P(NoDisplayMessageTest, OnlyTheProgramSaysWhatIsMissing) {
  test::ProgramCopy program;
  program.Dir().Write("Dralvent.INI", kProfile);
  // An empty runtime directory keeps a Wayland client from finding the default socket of the
  // session the tests run in.
  const test::TempDir runtime;
  // Qt warns on standard error about a runtime directory with other permissions, which would break
  // the exact comparison at the end.
  chmod(runtime.Dir().c_str(), 0700);
  test::Launch launch;
  launch.argv0 = program.Program();
  launch.cwd = program.Dir().Dir();
  launch.env = {{"QT_QPA_PLATFORM", std::nullopt},
                {"DISPLAY", std::nullopt},
                {"WAYLAND_DISPLAY", std::nullopt},
                {"XDG_RUNTIME_DIR", runtime.Dir()}};
  // Appended after the base entries, so DISPLAY can occur twice, first as unset and then as :87.
  // The stale cases depend on the later entry taking effect.
  launch.env.insert(launch.env.end(), GetParam().env.begin(), GetParam().env.end());
  const test::RunResult r = test::RunProcess(launch, std::chrono::seconds(20));
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(r.err.find("Could not load the Qt platform plugin"), std::string::npos) << r.err;
  // Guards the subtraction below: with a shorter text it would wrap around and substr would throw.
  ASSERT_GE(r.err.size(), kNoDisplay.size() + 1);
  // The message and its newline must come last; a stale display may still draw other lines before
  // it.
  EXPECT_EQ(r.err.substr(r.err.size() - kNoDisplay.size() - 1), kNoDisplay + "\n") << r.err;
  // With no display named at all, nothing but the message may be written.
  if (GetParam().env.empty()) {
    EXPECT_EQ(r.err, kNoDisplay + "\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Starts, NoDisplayMessageTest,
    ::testing::Values(NoDisplayStart{"NoDisplayNamed", {}},
                      NoDisplayStart{"StaleX11Display", {{"DISPLAY", ":87"}}},
                      NoDisplayStart{"StaleWaylandDisplay", {{"WAYLAND_DISPLAY", "zv-none"}}}),
    [](const ::testing::TestParamInfo<NoDisplayStart>& p) { return std::string(p.param.name); });

// A first start without a display says how to install the profile without the file dialog,
// with the paths written out, and nothing of Qt's comes first, also where XDG_RUNTIME_DIR is
// not set; following it gives a start that works.
TEST(FirstStartWithoutADisplay, SaysHowToInstallTheProfileAndFollowingItWorks) {
  for (const bool shipped : {true, false}) {
    test::ProgramCopy program;
    if (shipped) std::filesystem::create_directory(program.Dir().Path("Profile"));
    const auto filesBefore = program.Files();
    test::Launch launch;
    launch.argv0 = program.Program();
    launch.args = {"S", "123"};
    launch.cwd = "/";
    launch.env = {{"QT_QPA_PLATFORM", std::nullopt},
                  {"DISPLAY", std::nullopt},
                  {"WAYLAND_DISPLAY", std::nullopt},
                  {"XDG_RUNTIME_DIR", std::nullopt}};
    const test::RunResult r = test::RunProcess(launch, std::chrono::seconds(20));
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    const std::string profile = program.Dir().Path("Dralvent.INI");
    const std::string source = shipped ? program.Dir().Path("Profile/DATEI.TK") : "DATEI.TK";
    EXPECT_EQ(r.err, kNoDisplay + "\nOhne Fenster: eine .TK-Datei als Profil nach " + profile +
                         " kopieren, etwa mit: cp " + source + " " + profile + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(program.Files(), filesBefore);

    program.Dir().Write("Dralvent.INI", kProfile);
    launch.args = {"D", "1"};
    const test::RunResult followed = test::RunProcess(launch, std::chrono::seconds(20));
    EXPECT_EQ(followed.exitCode, 0) << followed.err;
    EXPECT_EQ(followed.out, "Sendebefehl:\n1\n");
    EXPECT_EQ(followed.err, "");
  }
}

}  // namespace
}  // namespace zv
