// The local keyboard on a file descriptor, normally standard input.
//
// On a terminal the input is switched to raw at construction (no echo, no
// line editing, no signal keys, no flow control, CR kept as CR) and the
// saved settings come back at destruction; output settings are left alone.
// A key is one byte, a UTF-8 character, or a whole escape sequence of a
// function or cursor key: ESC [ parameters intermediates final, ESC O and
// one byte, or ESC alone when nothing follows within a short grace time.
// Anything else (a pipe, a file) gives one key per byte, read one at a time
// so that nothing behind the key is taken from a shared input.
#pragma once

#include <termios.h>

#include <optional>

#include "door/io/console.h"
#include "platform/stop_signal.h"

namespace doorman {

class LocalKeyboard : public Keyboard {
 public:
  // Does not take `fd` over.
  LocalKeyboard(int fd, const StopSignal& stop);
  // Puts the terminal's saved settings back. Never throws.
  ~LocalKeyboard() override;
  LocalKeyboard(const LocalKeyboard&) = delete;
  LocalKeyboard& operator=(const LocalKeyboard&) = delete;

  // Sleeps until a key is there (HostStop when the host stops the door) and
  // takes it; InputEnded at the end of input or on a read error.
  void waitForKey() override;

 private:
  // The next byte, left in place; waits up to `timeoutMs` (negative: no
  // limit). Nothing at the end of input, on an error or at the timeout.
  std::optional<unsigned char> peek(int timeoutMs);
  // Takes what follows an ESC as part of the same key.
  void takeEscapeRest();

  const int fd_;
  const StopSignal& stop_;
  bool terminal_ = false;
  bool restore_ = false;  // saved_ must be put back
  termios saved_{};
  std::optional<unsigned char> next_;  // read from fd_, not yet taken
  bool ended_ = false;
};

}  // namespace doorman
