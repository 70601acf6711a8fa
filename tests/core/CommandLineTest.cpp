#include <gtest/gtest.h>

#include "core/CommandLine.h"
#include "core/Shared.h"
#include "text/Errors.h"

namespace zv {
namespace {

struct CommandLineCase {
  const char* name;
  std::vector<std::string> params;
  std::string batchCommand;
  // The letter in upper case, 0 without parameters; a command after a switch replaces it, so
  // {"-w10", "d", "*21#"} gives 'D'.
  char batchMode;
  // The number after W times 1000, or 0 if none could be read.
  std::int32_t waitOverride;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CommandLineCase; failures then show the parameters.
void PrintTo(const CommandLineCase& c, std::ostream* os) {
  for (const auto& p : c.params) *os << '"' << p << "\" ";
}

class ParseParametersTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(ParseParametersTest, ReadsAsDesigned) {
  const auto& c = GetParam();
  const CommandLine cl = ParseParameters(c.params);
  EXPECT_EQ(cl.BatchCommand.str(), c.batchCommand);
  EXPECT_EQ(cl.BatchMode, c.batchMode);
  EXPECT_EQ(cl.WaitOverride, c.waitOverride);
}

// The wrapped wait is 12345678000 - 3 * 4294967296 = -539223888. The cut at 80 keeps all 50 ones
// and the first 30 twos.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseParametersTest,
    ::testing::Values(
        CommandLineCase{"NoParameters", {}, "", 0, 0},
        CommandLineCase{"WaitSwitch", {"-W5"}, "", 'W', 5000},
        CommandLineCase{"WaitSwitchSlashLowerCase", {"/w7"}, "", 'W', 7000},
        CommandLineCase{"SendWithoutCommand", {"S"}, "", 'S', 0},
        CommandLineCase{"DigitsJoinedToTheCommandAreDropped", {"S123"}, "", 'S', 0},
        CommandLineCase{"SendLowerCaseJoinsItsParameters", {"s", "12", "34"}, "1234", 'S', 0},
        CommandLineCase{"WaitThenDisplay", {"-w10", "d", "*21#"}, "*21#", 'D', 10000},
        CommandLineCase{"SwitchAfterTheCommandIsText", {"S", "-W5"}, "-W5", 'S', 0},
        CommandLineCase{"WaitWithoutNumber", {"-Wabc"}, "", 'W', 0},
        CommandLineCase{"SecondWaitWithoutNumberKeepsTheFirst", {"-W5", "-Wx"}, "", 'W', 5000},
        CommandLineCase{"NegativeWait", {"-W-3"}, "", 'W', -3000},
        // Only "-W12345678" is examined; 12345678 * 1000 wraps in 32 bits.
        CommandLineCase{
            "WaitWrapsIn32Bits", {"-W123456789"}, "", 'W', static_cast<std::int32_t>(-539223888)},
        CommandLineCase{"WaitInHexAfterABlank", {"-W $10"}, "", 'W', 16000},
        CommandLineCase{"OtherSwitch", {"-X"}, "", 'X', 0},
        CommandLineCase{"LoneSlash", {"/"}, "", '/', 0},
        CommandLineCase{"LoneMinus", {"-"}, "", '-', 0},
        CommandLineCase{"DisplayTakesASwitchAsText", {"D", "a", "X", "-W9"}, "aX-W9", 'D', 0},
        // Parameters after the command are taken whole, not cut to 10 characters.
        CommandLineCase{
            "CommandParameterIsNotCut", {"S", "12345678901234"}, "12345678901234", 'S', 0},
        CommandLineCase{"CommandIsCutAt80",
                        {"S", std::string(50, '1'), std::string(50, '2')},
                        std::string(50, '1') + std::string(30, '2'),
                        'S',
                        0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ParseParametersTest, RejectedParameterIsNamedInFull) {
  struct Rejected {
    std::vector<std::string> params;
    std::string message;
  };
  const Rejected cases[] = {
      {{"X"}, "Unbekannter Befehl:X"},
      {{"-W5", "X"}, "Unbekannter Befehl:X"},
      {{"Xylophone-Orchestra"}, "Unbekannter Befehl:Xylophone-Orchestra"},
      {{""}, "Unbekannter Befehl:"},
      {{"1"}, "Unbekannter Befehl:1"},
  };
  for (const auto& c : cases) {
    try {
      ParseParameters(c.params);
      // Not fatal, so the remaining cases still run.
      ADD_FAILURE() << "accepted " << c.message;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

TEST(ParseCommandLineTest, FixesPathsAndCreatesEmptyLists) {
  // Set beforehand, so that the check below proves that the call resets it.
  CancelRequested = true;
  const std::string dir = "/opt/a very/long/path/" + std::string(100, 'p') + "/";
  ParseCommandLine({"-W2"}, dir);
  EXPECT_EQ(ProgramDir, dir);  // paths are never cut
  EXPECT_EQ(ProfilePath, dir + "Dralvent.INI");
  // Fatal, because the counts below dereference both lists.
  ASSERT_NE(VariableList, nullptr);
  ASSERT_NE(FunctionList, nullptr);
  EXPECT_EQ(VariableList->Count(), 0);
  EXPECT_EQ(FunctionList->Count(), 0);
  EXPECT_FALSE(CancelRequested);
  EXPECT_EQ(WaitOverride, 2000);
}

// The second call has both errors at once, and the message for X shows that parameters are read
// before the directory is checked.
TEST(ParseCommandLineTest, WithoutAProgramDirectoryFailsAfterTheParameters) {
  ProgramDir = "/before/";
  try {
    ParseCommandLine({"S", "1"}, std::nullopt);
    ADD_FAILURE() << "accepted no program directory";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Programmverzeichnis nicht gefunden");
  }
  EXPECT_EQ(ProgramDir, "/before/");  // never the working directory instead
  try {
    ParseCommandLine({"X"}, std::nullopt);
    ADD_FAILURE() << "accepted X";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unbekannter Befehl:X");
  }
}

}  // namespace
}  // namespace zv

namespace zv {
namespace {

TEST(SplitParametersTest, BlanksAndControlCharactersSeparate) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitParameters(V{"S", "12 34", "5\t6"}), (V{"S", "12", "34", "5", "6"}));
  // An empty argument stays, and ParseParameters then rejects it, whereas one made only of blanks
  // disappears.
  EXPECT_EQ(SplitParameters(V{"", "-W5"}), (V{"", "-W5"}));
  EXPECT_EQ(SplitParameters(V{"  "}), V{});
  // Where char is signed, 0xE4 is negative, so a plain comparison with ' ' would take it for a
  // blank.
  EXPECT_EQ(SplitParameters(V{"\xE4*1#"}), V{"\xE4*1#"});  // bytes above 127 are no blanks
}

}  // namespace
}  // namespace zv
