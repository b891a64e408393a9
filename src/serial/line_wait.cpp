#include "serial/line_wait.h"

#include <poll.h>
#include <time.h>

namespace doorman {

std::int64_t steadyMicroseconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000000LL + ts.tv_nsec / 1000;
}

bool sleepOnLine(const StopSignal& stop, const Channel& in, const Channel& out,
                 std::int64_t untilUs) {
  const std::int64_t left = untilUs - steadyMicroseconds();
  if (left <= 0) return true;
  // No POLLIN: only a hang-up or an error wakes the sleep early.
  pollfd p[2] = {{in.fd, static_cast<short>(in.socket ? POLLRDHUP : 0), 0},
                 {out.fd, 0, 0}};
  const nfds_t count = out.fd != in.fd ? 2 : 1;
  return waitFor(stop, p, count, static_cast<int>((left + 999) / 1000)) == 0;
}

}  // namespace doorman
