/*
 * Checks how the time budget for a command adds up and how the line sent to the modem is joined
 * from prefix, command, suffix and CR. The limit of 255 characters is the central rule: DialLine
 * cuts to it silently, while SendableDialLine throws when the uncut line is longer.
 */
#include <gtest/gtest.h>

#include "core/DialLine.h"
#include "text/Errors.h"

namespace zv {
namespace {

TEST(DialTimeTest, BudgetsOfTheDefaultSettings) {
  // The values add up as 1000, then for a non-empty command 4000 plus 500 per character, with 1500
  // more for a comma: "1,2" gives 1000 + 4000 + 1500 + 1500 = 8000.
  const TSettings s;
  EXPECT_EQ(DialTime(s, ""), 1000);
  EXPECT_EQ(DialTime(s, "AT&FX3"), 8000);
  EXPECT_EQ(DialTime(s, "12,34"), 9000);
  EXPECT_EQ(DialTime(s, "123"), 6500);
  EXPECT_EQ(DialTime(s, "1,2"), 8000);
  EXPECT_EQ(DialTime(s, " *#a"), 7000);  // every character counts
}

TEST(DialTimeTest, NegativeSettingsAndWrappingSums) {
  TSettings s;
  s.WaitStart = -500;
  s.WaitNumber = -1000;
  EXPECT_EQ(DialTime(s, "1"), -500);
  s.WaitStart = 2147483647;
  s.WaitNumber = 1;
  EXPECT_EQ(DialTime(s, "1"), -2147482648);  // 1000 + max + 1 wraps
}

TEST(DialLineTest, FramesTheCommand) {
  TSettings s;
  EXPECT_EQ(DialLine(s, "*21#"), "ATDT*21#\r");
  s.DialPrefix = "ATDP";
  s.DialSuffix = ";";
  EXPECT_EQ(DialLine(s, "1"), "ATDP1;\r");
}

TEST(DialLineTest, LongLineLosesItsCarriageReturn) {
  TSettings s;
  s.DialSuffix = "X";
  // 4 + 250 + 1 + 1 makes 256, one over, so the CR at the end goes; 249 digits fill 255 exactly.
  const std::string command(250, '1');
  const std::string line = DialLine(s, command);
  ASSERT_EQ(line.size(), 255u);
  EXPECT_EQ(line, "ATDT" + std::string(250, '1') + "X");
  EXPECT_EQ(DialLine(s, std::string(249, '1')).back(), '\r');
}

// The line the cut would leave without its CR is refused, whole, with its length.
TEST(DialLineTest, SendableLineRefusesWhatWouldLoseItsCarriageReturn) {
  TSettings s;
  s.DialSuffix = ";";
  struct Row {
    std::size_t digits;
    const char* refusal;  // nullptr: sent
  };
  for (const Row row : {Row{249, nullptr}, Row{250, "Wahlzeile zu lang: 256 Zeichen (255 max.)"},
                        Row{251, "Wahlzeile zu lang: 257 Zeichen (255 max.)"}}) {
    const std::string command(row.digits, '2');
    EXPECT_EQ(DialLineLength(s, command), row.digits + 6);
    if (row.refusal == nullptr) {
      EXPECT_EQ(SendableDialLine(s, command), "ATDT" + command + ";\r");
      continue;
    }
    try {
      SendableDialLine(s, command);
      ADD_FAILURE() << row.digits << " digits were sent";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), row.refusal);
    }
  }
}

}  // namespace
}  // namespace zv
