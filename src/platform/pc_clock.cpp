#include "platform/pc_clock.h"

#include <time.h>

#include <algorithm>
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

int msUntilReading(double seconds, float target) {
  constexpr double kDay = 86400.0;
  const double tick = std::ceil(static_cast<double>(target) / kTickSeconds);
  const double until = std::min(tick * kTickSeconds, kDay);
  const double ms = std::ceil((until - seconds) * 1000.0);
  return static_cast<int>(std::clamp(ms, 1.0, double{kLongestRestMs}));
}

int PcClock::msUntil(float target) {
  return msUntilReading(secondsSinceMidnight(), target);
}

void PcClock::rest(float target) { waitFor(stop_, nullptr, 0, msUntil(target)); }

}  // namespace doorman
