// The door's sandbox on Linux. Once a run is set up (door/io/set_up.h),
// the door sets no_new_privs and loads a seccomp filter that allows only
// the system calls the rest of the run makes: reading and writing open
// descriptors, its waits, the clock, memory that cannot be executed, the
// terminal requests that restore and drain the caller's line, closing,
// signals and exiting. Every other call fails with EPERM, and the run
// goes to its shutdown path as after any failure: the filter never kills
// the door. Where the system refuses the filter (no seccomp, a container
// that forbids it, an emulator that does not pass it on), or
// DOORMAN_SANDBOX=off asks, the run goes on without it.
#pragma once

#include <optional>
#include <string>

#include "door/io/set_up.h"
#include "platform/environment.h"

namespace doorman {

// What entering the sandbox came to.
struct SandboxOutcome {
  bool on = false;
  std::string reason;  // why it is off, in the system's words; empty: on
};

// The reason DOORMAN_SANDBOX gives to stay out of it ("off", in any case),
// or the build's (the sanitizer build's leak check cannot run inside it),
// or nothing: any other value, or none, leaves the sandbox on.
std::optional<std::string> sandboxTurnedOff(const Environment& env);

// Enters the sandbox, for good, in this process and every thread it has.
// Where the system refuses, nothing is changed but, perhaps, no_new_privs.
SandboxOutcome enterSandbox();

// What the door would come to on this machine with `env`: a child of its
// own enters the sandbox, checks that a file can no longer be opened, and
// ends.
SandboxOutcome trySandbox(const Environment& env);

// The platform's side of the end of the set-up: enters the sandbox, unless
// DOORMAN_SANDBOX turns it off, and keeps what that came to.
class Sandbox : public SetUp {
 public:
  explicit Sandbox(const Environment& env) : off_(sandboxTurnedOff(env)) {}
  void finished() override;
  // Nothing until the run was set up.
  const std::optional<SandboxOutcome>& outcome() const { return outcome_; }

 private:
  std::optional<std::string> off_;
  std::optional<SandboxOutcome> outcome_;
};

}  // namespace doorman
