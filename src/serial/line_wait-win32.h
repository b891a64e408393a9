// The paced line's sleep between slices (line_pacer.h) on Windows: a sleep
// in the door's one wait (waitFor) on the host's stop and, where the line
// has one, a handle that its end signals, so that the stop and a hang-up
// end it at once.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/stop_signal-win32.h"

namespace doorman {

// Sleeps until `untilUs` on the monotonic clock (monotonicUs), or until
// `wake` (null: none) is signalled: true when the time is over, false when
// `wake` ended the sleep. Throws HostStop at the host's stop.
bool sleepOnLine(const StopSignal& stop, HANDLE wake, std::int64_t untilUs);

}  // namespace doorman
