// The driver's speed codes and the bit rates they stand for, which both real drivers take
// from one table.
#include <gtest/gtest.h>

#include "comm/CommDriver.h"

namespace zv {
namespace {

struct SpeedCase {
  std::uint16_t code;
  std::uint32_t bitsPerSecond;
};

class SpeedCodes : public ::testing::TestWithParam<SpeedCase> {};

INSTANTIATE_TEST_SUITE_P(EveryCode, SpeedCodes,
                         ::testing::Values(SpeedCase{CBR_110, 110}, SpeedCase{CBR_300, 300},
                                           SpeedCase{CBR_600, 600}, SpeedCase{CBR_1200, 1200},
                                           SpeedCase{CBR_2400, 2400}, SpeedCase{CBR_4800, 4800},
                                           SpeedCase{CBR_9600, 9600}, SpeedCase{CBR_14400, 14400},
                                           SpeedCase{CBR_19200, 19200}, SpeedCase{CBR_38400, 38400},
                                           SpeedCase{CBR_56000, 56000},
                                           SpeedCase{CBR_128000, 128000},
                                           SpeedCase{CBR_256000, 256000},
                                           // A rate with no code stands for itself.
                                           SpeedCase{57600, 57600}));

TEST_P(SpeedCodes, GiveTheirRateAndBack) {
  EXPECT_EQ(BitsPerSecond(GetParam().code), GetParam().bitsPerSecond);
  EXPECT_EQ(SpeedCode(GetParam().bitsPerSecond), GetParam().code);
}

TEST(SpeedCodes, ACodeOfNoRateAndARateOfNoCodeGiveZero) {
  EXPECT_EQ(BitsPerSecond(0xFF19), 0u);
  EXPECT_EQ(BitsPerSecond(0xFFFF), 0u);
  EXPECT_EQ(SpeedCode(115200), 0);
  EXPECT_EQ(SpeedCode(CBR_110), 0);
}

}  // namespace
}  // namespace zv
