// The local keyboard on Windows, on a handle, normally standard input.
//
// On a console the input mode is set at construction without line input,
// echo, processed input (Ctrl-C comes as a key where the console gives
// it as one) and virtual terminal input, and put back at destruction. A key is a key-down event of a key the PC's keyboard gives
// a code for (pcKeyBytes): not Shift, Ctrl, Alt, the lock keys, the
// Windows keys or Pause alone, nor the digits of an Alt code, whose
// character comes with the release of Alt. A key held down gives one key
// per repeat. Other events (mouse, focus, size) are no keys.
//
// Anything else (a pipe, a file, NUL) gives one key per byte, read one at
// a time when a key is wanted, so that nothing behind the key is taken
// from a shared input; its end, a read error or a missing handle ends the
// input (InputEnded). The read runs on a thread of its own, so the wait
// for it also hears the host's stop.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "door/io/console.h"
#include "platform/stop_signal-win32.h"

namespace doorman {

// The PC's code for a console key event: one byte for an ordinary key
// (its character in code page 437, a control character as itself, "?"
// for a character the PC lacks), 0 and the scan code for a function or
// cursor key, empty when the event is no key.
std::string pcKeyBytes(const KEY_EVENT_RECORD& key);

class LocalKeyboard : public Keyboard {
 public:
  // Does not take `handle` over.
  LocalKeyboard(HANDLE handle, const StopSignal& stop);
  // Puts the console's input mode back; ends the reading thread. Never
  // throws.
  ~LocalKeyboard() override;
  LocalKeyboard(const LocalKeyboard&) = delete;
  LocalKeyboard& operator=(const LocalKeyboard&) = delete;

  // Sleeps until a key is there (HostStop when the host stops the door)
  // and takes it; InputEnded at the end of input or on a read error.
  void waitForKey() override;

  bool console() const { return console_; }

 private:
  class ByteReader;
  void waitForConsoleKey();

  const HANDLE handle_;
  const StopSignal& stop_;
  bool console_ = false;
  bool restore_ = false;
  DWORD saved_ = 0;
  unsigned repeatsLeft_ = 0;  // keys of the last event not yet taken
  std::unique_ptr<ByteReader> reader_;
  bool ended_ = false;
};

}  // namespace doorman
