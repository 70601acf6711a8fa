/*
 * Pins down which texts three number readers accept and what they give for the rest. ReadInteger
 * and ReadDigits answer with an empty optional, while ReadProfileInteger falls back to the default
 * its caller passes. ReadInteger is driven by a table, the other two by direct checks.
 */
#include <gtest/gtest.h>

#include "support/CaseName.h"
#include "text/IntParse.h"

namespace zv {
namespace {

struct IntCase {
  const char* text;
  std::optional<std::int32_t> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of IntCase;
// without it a failing case would be printed as raw bytes.
void PrintTo(const IntCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

class ReadIntegerTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(ReadIntegerTest, ReadsAsDesigned) {
  EXPECT_EQ(ReadInteger(GetParam().text), GetParam().expected) << "text: " << GetParam().text;
}

// Decimal numbers must fit the signed 32-bit range, but hex ones after $ are taken as a 32-bit
// pattern, so $FFFFFFFF is -1 and only $100000000 is too large. Leading zeros never overflow.
// Blanks may lead but not follow, and a tab is refused. The smallest value is written as
// -2147483647 - 1 because 2147483648 itself does not fit an int.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadIntegerTest,
    ::testing::Values(IntCase{"15", 15}, IntCase{"  15", 15}, IntCase{"15 ", std::nullopt},
                      IntCase{"-2", -2}, IntCase{"+7", 7}, IntCase{"$1f", 31}, IntCase{"-$10", -16},
                      IntCase{"$", std::nullopt}, IntCase{"", std::nullopt},
                      IntCase{"-", std::nullopt}, IntCase{"1.5", std::nullopt},
                      IntCase{"2147483647", 2147483647},
                      IntCase{"-2147483648", std::int32_t{-2147483647 - 1}},
                      IntCase{"2147483648", std::nullopt}, IntCase{"-2147483649", std::nullopt},
                      IntCase{"$FFFFFFFF", -1}, IntCase{"$80000000", std::int32_t{-2147483647 - 1}},
                      IntCase{"$000000001", 1}, IntCase{"$100000000", std::nullopt},
                      IntCase{"00000000000000000042", 42}, IntCase{"\t5", std::nullopt},
                      IntCase{"0x10", std::nullopt}, IntCase{"- 5", std::nullopt}),
    [](const auto& p) { return "Text" + test::CaseName(p.param.text); });

TEST(ReadProfileIntegerTest, HexPrefixAndDefaults) {
  // The default 9 is the value of none of these texts, so a 9 can only mean that the text was
  // refused.
  EXPECT_EQ(ReadProfileInteger("0x1F", 9), 31);
  EXPECT_EQ(ReadProfileInteger("0X1f", 9), 31);
  EXPECT_EQ(ReadProfileInteger("$1f", 9), 31);
  EXPECT_EQ(ReadProfileInteger("0x", 9), 9);
  EXPECT_EQ(ReadProfileInteger("-0x10", 9), 9);
  EXPECT_EQ(ReadProfileInteger("", 9), 9);
  EXPECT_EQ(ReadProfileInteger("abc", 9), 9);
  EXPECT_EQ(ReadProfileInteger("0x10", 9), 16);
}

// Names hold port and process numbers as bare digits: anything else, or one digit too
// many, is no number.
TEST(ReadDigitsTest, OnlyDigitsUpToTheMost) {
  EXPECT_EQ(ReadDigits("0", 1), 0u);
  EXPECT_EQ(ReadDigits("65535", 5), 65535u);
  // The limit counts characters, not the size of the value: 007 uses up all three.
  EXPECT_EQ(ReadDigits("007", 3), 7u);
  EXPECT_EQ(ReadDigits("123456", 5), std::nullopt);
  EXPECT_EQ(ReadDigits("", 5), std::nullopt);
  EXPECT_EQ(ReadDigits("+1", 5), std::nullopt);
  EXPECT_EQ(ReadDigits("-1", 5), std::nullopt);
  EXPECT_EQ(ReadDigits(" 1", 5), std::nullopt);
  EXPECT_EQ(ReadDigits("1a", 5), std::nullopt);
  // Nineteen nines exceed a signed 64-bit number but still fit an unsigned one.
  EXPECT_EQ(ReadDigits("9999999999999999999", 19), 9999999999999999999u);
}

}  // namespace
}  // namespace zv
