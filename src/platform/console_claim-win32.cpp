#include "platform/console_claim.h"
#include "platform/stop_signal-win32.h"

namespace doorman {

void sleepUntilStop(const StopSignal& stop) {
  for (;;) waitFor(stop, nullptr, 0, -1);  // ends by HostStop only
}

}  // namespace doorman
