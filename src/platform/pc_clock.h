// The real clock: local time of day in seconds since midnight, in whole PC
// clock ticks (65536 / 1193182 s, about 1/18.2 s). Resting sleeps in poll
// on the stop pipe until the next tick begins.
#pragma once

#include "door/clock.h"
#include "platform/stop_signal.h"

namespace doorman {

class PcClock : public Clock {
 public:
  explicit PcClock(const StopSignal& stop) : stop_(stop) {}
  float now() override;
  int msUntilTick() override;
  void rest() override;

 private:
  const StopSignal& stop_;
};

// The tick count and the clock reading for a time `seconds` past midnight.
long tickOfDay(double seconds);
float ticksToSeconds(long ticks);

}  // namespace doorman
