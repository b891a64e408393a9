// The PC clock's arithmetic: the time of day moves in whole ticks of
// 65536 / 1193182 s (about 1/18.2 s), and a wait that rests until its limit
// wakes at the first tick whose reading reaches it.
#pragma once

namespace doorman {

// The tick count and the clock reading for a time `seconds` past midnight.
long tickOfDay(double seconds);
float ticksToSeconds(long ticks);

// The longest rest: a change of the system time shows within this. Every
// waiting door wakes this often, so it is long enough that a machine full
// of paused doors stays idle.
inline constexpr int kLongestRestMs = 5000;

// From `seconds` past midnight, the milliseconds until the first tick whose
// reading is `target` or more, or until midnight if that comes first;
// between 1 and kLongestRestMs.
int msUntilReading(double seconds, float target);

}  // namespace doorman
