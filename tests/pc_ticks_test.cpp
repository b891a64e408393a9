#include "door/pc_ticks.h"

#include <gtest/gtest.h>

namespace doorman {
namespace {

constexpr double kTick = 65536.0 / 1193182.0;

TEST(PcTicksTest, ReadingsMoveInWholeTicks) {
  EXPECT_EQ(tickOfDay(0.0), 0);
  EXPECT_EQ(tickOfDay(kTick * 0.99), 0);
  EXPECT_EQ(tickOfDay(kTick * 1.01), 1);
  EXPECT_EQ(tickOfDay(86399.999), 1573042);  // the day's last tick
  EXPECT_NEAR(ticksToSeconds(18), 18 * kTick, 1e-4);
}

TEST(PcTicksTest, RestsEndAtTheTickThatReachesTheTarget) {
  struct Case {
    double now;
    float target;
    int ms;
  } cases[] = {
      // 0.5 s ahead: the first tick at or past it, 10 ticks from 0.
      {0.0, 0.5f, 550},
      {10.0, 10.0f, 52},  // the reading at 10.0 s is 9.9966: one more tick
      {10.0, 9.9f, 1},    // already reached
      {10.0, 5.0f, 1},
      {100.0, 130.0f, 5000},          // capped: the time is looked at again
      {100.0, 104.9f, 4908},          // not capped: the tick at 104.9
      {86399.5, 86429.5f, 500},       // midnight comes first
      {86399.9999, 86400.5f, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(msUntilReading(c.now, c.target), c.ms)
        << c.now << " -> " << c.target;
  }
}

TEST(PcTicksTest, WakingWhenToldLeavesTheReadingAtItsTarget) {
  // From anywhere in a tick, a rest toward a target a few ticks on wakes
  // with the reading at the target or one tick past it, never short.
  for (double now = 100.0; now < 100.2; now += 0.0037) {
    const float target = ticksToSeconds(tickOfDay(now)) + 0.25f;
    double t = now;
    while (ticksToSeconds(tickOfDay(t)) < target) {
      t += msUntilReading(t, target) / 1000.0;
    }
    EXPECT_LT(ticksToSeconds(tickOfDay(t)) - target, kTick + 1e-3) << now;
  }
}

}  // namespace
}  // namespace doorman
