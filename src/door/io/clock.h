// The time of day as the door reads it: seconds since local midnight as a
// single-precision real that moves in whole PC clock ticks (~1/18.2 s).
#pragma once

namespace doorman {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since midnight, in whole ticks.
  virtual float now() = 0;
  // How long a wait may sleep before the reading can have reached `target`
  // seconds past midnight, or started again from 0 at midnight: waking
  // then, it ends within one tick of its limit. At least 1 ms; the clock
  // may cap it so that a change of the system time is noticed.
  virtual int msUntil(float target) = 0;
  // Sleeps for msUntil(target).
  virtual void rest(float target) = 0;
};

}  // namespace doorman
