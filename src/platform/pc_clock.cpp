/*
 * Reads the host's local time of day as fractional seconds and rounds it to PC ticks for now();
 * msUntil and rest start from the unrounded reading, taken afresh on each call.
 */
#include "platform/pc_clock.h"

#include <time.h>

#include "door/pc_ticks.h"

namespace doorman {

namespace {

double secondsSinceMidnight() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local;
  localtime_r(&ts.tv_sec, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
         ts.tv_nsec / 1e9;
}

}  // namespace

float PcClock::now() { return ticksToSeconds(tickOfDay(secondsSinceMidnight())); }

int PcClock::msUntil(float target) {
  return msUntilReading(secondsSinceMidnight(), target);
}

void PcClock::rest(float target) { waitFor(stop_, nullptr, 0, msUntil(target)); }

}  // namespace doorman
