// Terminal calls whose TCGETS2 and TCSETS2 fail with `error` (ENOSYS, say,
// as on an emulator that refuses termios2), every other call going to the
// kernel. Counts what it was asked.
#pragma once

#include "serial/terminal.h"

namespace doorman::test {

class Termios2Error : public TerminalCalls {
 public:
  explicit Termios2Error(int error) : error_(error) {}
  int getWhole(int, void*) const override {
    ++wholeCalls;
    return error_;
  }
  int setWhole(int, const void*) const override {
    ++wholeCalls;
    return error_;
  }
  int getPlain(int fd, void* t) const override {
    ++plainCalls;
    return TerminalCalls::getPlain(fd, t);
  }
  int setPlain(int fd, const void* t) const override {
    ++plainCalls;
    return TerminalCalls::setPlain(fd, t);
  }

  mutable int wholeCalls = 0;
  mutable int plainCalls = 0;

 private:
  int error_;
};

}  // namespace doorman::test
