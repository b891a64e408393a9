#include "platform/pc_clock.h"

#include <time.h>

#include <cmath>

namespace doorman {

namespace {

constexpr double kTickSeconds = 65536.0 / 1193182.0;

double secondsSinceMidnight() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local;
  localtime_r(&ts.tv_sec, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
         ts.tv_nsec / 1e9;
}

}  // namespace

long tickOfDay(double seconds) {
  return static_cast<long>(std::floor(seconds / kTickSeconds));
}

float ticksToSeconds(long ticks) {
  return static_cast<float>(ticks * kTickSeconds);
}

float PcClock::now() { return ticksToSeconds(tickOfDay(secondsSinceMidnight())); }

int PcClock::msUntilTick() {
  const double seconds = secondsSinceMidnight();
  const double next = (tickOfDay(seconds) + 1) * kTickSeconds;
  const int ms = static_cast<int>(std::ceil((next - seconds) * 1000.0));
  return ms < 1 ? 1 : ms;
}

void PcClock::rest() { waitFor(stop_, nullptr, 0, msUntilTick()); }

}  // namespace doorman
