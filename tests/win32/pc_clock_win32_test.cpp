// The real clock on Windows: the local time of day in whole PC ticks, and
// a rest that hears the host's stop.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>

#include "door/failure.h"
#include "door/pc_ticks.h"
#include "platform/pc_clock.h"
#include "platform/stop_signal-win32.h"

namespace doorman {
namespace {

double systemSeconds() {
  SYSTEMTIME t;
  ::GetLocalTime(&t);
  return t.wHour * 3600.0 + t.wMinute * 60.0 + t.wSecond;
}

TEST(PcClockWin32, ReadsTheLocalTimeOfDayInWholeTicks) {
  StopSignal stop;
  PcClock clock(stop);
  const double before = systemSeconds();
  const float now = clock.now();
  if (before > 86390) GTEST_SKIP() << "too close to midnight to compare";
  EXPECT_GE(now, before - 1);
  EXPECT_LE(now, before + 2);
  // A whole tick: the reading of the tick it is nearest to.
  EXPECT_EQ(now, ticksToSeconds(tickOfDay(now + 0.02)));
}

TEST(PcClockWin32, RestsAreBoundedAndTheStopEndsThem) {
  StopSignal stop;
  PcClock clock(stop);
  const float now = clock.now();
  EXPECT_EQ(clock.msUntil(now - 10), 1);  // already there
  EXPECT_EQ(clock.msUntil(now + 3600), kLongestRestMs);
  const int second = clock.msUntil(now + 1);
  EXPECT_GE(second, 1);
  EXPECT_LE(second, 1100);
  stop.raise();
  EXPECT_THROW(clock.rest(now + 3600), HostStop);
}

}  // namespace
}  // namespace doorman
