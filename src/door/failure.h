// Every way a run can end early travels as one of these exceptions to the
// door's single shutdown path (runDoor); nothing else catches them. The
// host's stop is no failure of the run and is kept apart from them, so a
// handler of failures can never swallow it.
#pragma once

#include <stdexcept>

namespace doorman {

// Any failure of the run: a file that cannot be opened or read, data that
// ends too early, a number out of range, a line that cannot be expanded.
// The reason is in plain words for the sysop's tools and log; the door
// itself never shows it.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The caller's carrier went away while the link was watching it.
class CarrierLost : public Failure {
 public:
  CarrierLost() : Failure("the caller hung up (carrier lost)") {}
};

// The local keyboard's input ended (standard input at its end).
class InputEnded : public Failure {
 public:
  InputEnded() : Failure("the keyboard's input ended") {}
};

// The host asked the door to stop (SIGTERM, SIGHUP): shut down at once,
// without the drain wait.
class HostStop : public std::exception {
 public:
  const char* what() const noexcept override {
    return "stopped by the host (SIGTERM or SIGHUP)";
  }
};

}  // namespace doorman
