// The time of day as the door reads it: seconds since local midnight as a
// single-precision real that moves in whole PC clock ticks (~1/18.2 s).
#pragma once

namespace doorman {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since midnight, in whole ticks.
  virtual float now() = 0;
  // Milliseconds for which the current reading still holds: a wait that
  // sleeps this long reads the clock again as soon as it can have changed.
  virtual int msUntilTick() = 0;
  // Sleeps until the reading has changed (at most one tick).
  virtual void rest() = 0;
};

}  // namespace doorman
