/*
 * Gives the Windows time of day and the sleep that PcClock builds on, with msUntil setting each
 * sleep's length.
 */
#include <windows.h>

#include "platform/pc_clock.h"
#include "platform/stop_signal-win32.h"

namespace doorman {

double localSecondsSinceMidnight() {
  SYSTEMTIME local;
  ::GetLocalTime(&local);
  return local.wHour * 3600.0 + local.wMinute * 60.0 + local.wSecond +
         local.wMilliseconds / 1000.0;
}

void PcClock::rest(float target) { waitFor(stop_, nullptr, 0, msUntil(target)); }

}  // namespace doorman
