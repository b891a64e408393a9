/*
 * Converts between seconds past midnight and whole clock ticks, and works out how long a wait may
 * rest.
 */
#include "door/pc_ticks.h"

#include <algorithm>
#include <cmath>

namespace doorman {

namespace {

constexpr double kTickSeconds = 65536.0 / 1193182.0;

}  // namespace

long tickOfDay(double seconds) {
  return static_cast<long>(std::floor(seconds / kTickSeconds));
}

float ticksToSeconds(long ticks) {
  return static_cast<float>(ticks * kTickSeconds);
}

int msUntilReading(double seconds, float target) {
  constexpr double kDay = 86400.0;
  // A target of 30 s falls between two ticks: it rounds up to tick 547, which reads about 30.04 s.
  const double tick = std::ceil(static_cast<double>(target) / kTickSeconds);
  const double until = std::min(tick * kTickSeconds, kDay);
  const double ms = std::ceil((until - seconds) * 1000.0);
  return static_cast<int>(std::clamp(ms, 1.0, double{kLongestRestMs}));
}

}  // namespace doorman
