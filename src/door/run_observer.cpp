/*
 * Gives each run ending its fixed word; a value outside the enum reads as "failure".
 */
#include "door/run_observer.h"

namespace doorman {

std::string_view resultName(RunEnding result) {
  switch (result) {
    case RunEnding::kEnd: return "end";
    case RunEnding::kFailure: return "failure";
    case RunEnding::kCarrierLost: return "carrier-lost";
    case RunEnding::kStopped: return "stopped";
    case RunEnding::kInputEnded: return "input-ended";
  }
  return "failure";
}

}  // namespace doorman
