// The door's sandbox on Windows: there is none. A run goes on as it is,
// and doorman-check says so in its report's last step.
#include "platform/sandbox.h"

namespace doorman {

namespace {

SandboxOutcome none() { return {false, "the Windows build has no sandbox"}; }

}  // namespace

std::optional<std::string> sandboxTurnedOff(const Environment&) {
  return std::nullopt;
}

SandboxOutcome enterSandbox() { return none(); }

SandboxOutcome trySandbox(const Environment&) { return none(); }

void Sandbox::finished() { outcome_ = none(); }

}  // namespace doorman
