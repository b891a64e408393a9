// The real clock: local time of day in seconds since midnight, in whole PC
// clock ticks. Resting sleeps in poll on the stop pipe until the tick at
// which the reading reaches its target, kLongestRestMs at most, so a door
// that waits wakes once every few seconds (a change of the system time
// shows within that) and still ends within one tick of its limit.
#pragma once

#include <time.h>

#include "door/io/clock.h"
#include "platform/stop_signal.h"

namespace doorman {

// The local time of day of `now` (a CLOCK_REALTIME reading), in seconds
// since midnight; right past January 2038 as well, time_t being 64 bits.
double secondsSinceMidnight(const timespec& now);

class PcClock : public Clock {
 public:
  explicit PcClock(const StopSignal& stop) : stop_(stop) {}
  float now() override;
  int msUntil(float target) override;
  void rest(float target) override;

 private:
  const StopSignal& stop_;
};

}  // namespace doorman
