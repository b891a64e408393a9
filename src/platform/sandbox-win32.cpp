// The door's sandbox on Windows: there is none, and the Windows door never
// asks for one. Only doorman-check asks what a run would come to, and its
// report's last step says so.
#include "platform/sandbox.h"

namespace doorman {

SandboxOutcome trySandbox(const Environment&) {
  return {false, "the Windows build has no sandbox"};
}

}  // namespace doorman
