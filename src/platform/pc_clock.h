// The real clock: local time of day in seconds since midnight, in whole PC
// clock ticks (65536 / 1193182 s, about 1/18.2 s). Resting sleeps in poll
// on the stop pipe until the tick at which the reading reaches its target,
// a second at most, so a door that waits wakes about once a second and
// still ends within one tick of its limit.
#pragma once

#include "door/clock.h"
#include "platform/stop_signal.h"

namespace doorman {

class PcClock : public Clock {
 public:
  explicit PcClock(const StopSignal& stop) : stop_(stop) {}
  float now() override;
  int msUntil(float target) override;
  void rest(float target) override;

 private:
  const StopSignal& stop_;
};

// The tick count and the clock reading for a time `seconds` past midnight.
long tickOfDay(double seconds);
float ticksToSeconds(long ticks);

// The longest rest: a change of the system time shows within this.
inline constexpr int kLongestRestMs = 1000;

// From `seconds` past midnight, the milliseconds until the first tick whose
// reading is `target` or more, or until midnight if that comes first;
// between 1 and kLongestRestMs.
int msUntilReading(double seconds, float target);

}  // namespace doorman
