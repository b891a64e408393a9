// The paced line's sleep between slices (line_pacer.h) on Linux: a sleep
// in the door's one wait (waitFor) on the line's descriptors and the stop
// signal, so that the host's stop and a hang-up end it at once. Keys the caller types do not wake it; they wait for the
// pause that reads them.
#pragma once

#include <cstdint>

#include "platform/stop_signal.h"
#include "serial/line_channel.h"

namespace doorman {

// Sleeps until `untilUs` on the monotonic clock (monotonicUs). False when the line hung up
// meanwhile (a pseudo-terminal or pipe whose other side closed, a socket
// whose caller will send no more, an error on either descriptor). Throws
// HostStop at the host's stop.
bool sleepOnLine(const StopSignal& stop, const Channel& in, const Channel& out,
                 std::int64_t untilUs);

}  // namespace doorman
