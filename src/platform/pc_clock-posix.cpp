#include "platform/pc_clock-posix.h"

#include "platform/pc_clock.h"
#include "platform/stop_signal.h"

namespace doorman {

// A 32-bit time_t ends in January 2038; the build asks for 64 bits on
// every target (_TIME_BITS=64 where the C library's default is 32).
static_assert(sizeof(time_t) >= 8, "the clock needs a 64-bit time_t");

double secondsSinceMidnight(const timespec& now) {
  tm local;
  localtime_r(&now.tv_sec, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
         now.tv_nsec / 1e9;
}

double localSecondsSinceMidnight() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return secondsSinceMidnight(ts);
}

void PcClock::rest(float target) { waitFor(stop_, nullptr, 0, msUntil(target)); }

}  // namespace doorman
