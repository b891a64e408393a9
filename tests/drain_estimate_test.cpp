#include "door/drain_estimate.h"

#include <gtest/gtest.h>

#include <limits>

namespace doorman {
namespace {

TEST(DrainEstimateTest, Arithmetic) {
  struct Case {
    std::int32_t size, speed;
    std::optional<std::int16_t> seconds;
  } cases[] = {
      {12000, 2400, 51},
      {12000, 9600, 14},          // 13.5 goes to the even 14
      {360, 2400, 2},             // 2.5 goes to the even 2
      {600, 2400, 4},             // 3.5 goes to 4
      {0, 2400, 1},
      {982994, 300, 32767},
      {982995, 300, std::nullopt},  // 32767.5 rounds to 32768: overflow
      {12000, -2400, -49},          // negative: no wait
      {12000, 0, std::nullopt},     // division by zero
      // size x 10 wraps at 32 bits: 214748365 x 10 = -2147483646
      {214748365, 2147483647, 0},
      {429496730, 1000000, 1},    // x 10 wraps to 4: 4e-6 + 1
      {1000000, 16777215, 2},
      {3276, 1, 32761},
      {3277, 1, std::nullopt},
      {3276, 10, 3277},
      // 2147483647 x 10 wraps to -10: -10 / 1 + 1
      {std::numeric_limits<std::int32_t>::max(), 1, -9},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(drainEstimate(c.size, c.speed), c.seconds)
        << c.size << " bytes at " << c.speed;
  }
}

}  // namespace
}  // namespace doorman
