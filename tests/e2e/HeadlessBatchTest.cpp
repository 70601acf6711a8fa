// The real program without a display: batch mode D writes to standard output, and
// every start that would need a dialog ends with a message instead.
#include <gtest/gtest.h>

#include <optional>

#include "Program.h"

namespace zv {
namespace {

const std::string kNoDisplay =
    "Keine grafische Oberfl\xC3\xA4"
    "che verf\xC3\xBC"
    "gbar";
const std::string kProfile = "[Allgemein]\r\nName=Demo\r\nCom=2\r\n[Funktionen]\r\nNacht=*44#\r\n";
const std::string kComZero = "[Allgemein]\r\nName=Demo\r\nCom=0\r\n[Funktionen]\r\nNacht=*44#\r\n";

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

}  // namespace
}  // namespace zv
