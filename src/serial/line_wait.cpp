#include "serial/line_wait.h"

#include <poll.h>

namespace doorman {

bool sleepOnLine(const StopSignal& stop, const Channel& in, const Channel& out,
                 std::int64_t untilUs) {
  const std::int64_t left = untilUs - monotonicUs();
  if (left <= 0) return true;
  // No POLLIN: only a hang-up or an error wakes the sleep early.
  pollfd p[2] = {{in.fd, static_cast<short>(in.socket ? POLLRDHUP : 0), 0},
                 {out.fd, 0, 0}};
  const nfds_t count = out.fd != in.fd ? 2 : 1;
  return waitFor(stop, p, count, static_cast<int>((left + 999) / 1000)) == 0;
}

}  // namespace doorman
