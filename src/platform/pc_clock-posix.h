// The Linux clock's reading of the system time (platform/pc_clock.h).
#pragma once

#include <time.h>

namespace doorman {

// The local time of day of `now` (a CLOCK_REALTIME reading), in seconds
// since midnight; right past January 2038 as well, time_t being 64 bits.
double secondsSinceMidnight(const timespec& now);

}  // namespace doorman
