// The real clock: local time of day in seconds since midnight, in whole PC
// clock ticks (door/pc_ticks.h). Resting sleeps on the host's stop until
// the tick at which the reading reaches its target, kLongestRestMs at
// most, so a door that waits wakes once every few seconds (a change of the
// system time shows within that) and still ends within one tick of its
// limit. The same on every system; the time of day and the sleep are each
// system's own (pc_clock-posix.cpp, pc_clock-win32.cpp).
#pragma once

#include "door/io/clock.h"

namespace doorman {

// Each system's own (platform/stop_signal.h, platform/stop_signal-win32.h).
class StopSignal;

// The local time of day now, in seconds since midnight, to the
// millisecond or better.
double localSecondsSinceMidnight();

class PcClock : public Clock {
 public:
  explicit PcClock(const StopSignal& stop) : stop_(stop) {}
  float now() override;
  int msUntil(float target) override;
  // Sleeps in the system's wait on the stop (HostStop when it comes).
  void rest(float target) override;

 private:
  const StopSignal& stop_;
};

}  // namespace doorman
