/*
 * Both methods start from a fresh time of day, so no reading is kept between calls.
 */
#include "platform/pc_clock.h"

#include "door/pc_ticks.h"

namespace doorman {

float PcClock::now() {
  return ticksToSeconds(tickOfDay(localSecondsSinceMidnight()));
}

int PcClock::msUntil(float target) {
  return msUntilReading(localSecondsSinceMidnight(), target);
}

}  // namespace doorman
