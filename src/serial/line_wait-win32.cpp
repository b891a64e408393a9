#include "serial/line_wait-win32.h"

namespace doorman {

bool sleepOnLine(const StopSignal& stop, HANDLE wake, std::int64_t untilUs) {
  const std::int64_t left = untilUs - monotonicUs();
  if (left <= 0) return true;
  // Rounded up, so that the sleep never ends before its time.
  const int ms = static_cast<int>((left + 999) / 1000);
  return waitFor(stop, wake ? &wake : nullptr, wake ? 1 : 0, ms) < 0;
}

}  // namespace doorman
