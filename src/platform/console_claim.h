// What the caller's line takes of the local console while it is open. A
// link on the door's own standard input and output (stdio) takes both: the
// local screen then writes nothing (its bytes would reach the caller twice)
// and the keyboard gives no keys. A link on another descriptor or on a TCP
// connection takes nothing, but a keyboard whose standard input is not a
// terminal (a console, on Windows) then gives no keys and its end does not
// end the run (a host may start the door with standard input on /dev/null
// or NUL). The link sets the claim when it opens; it holds for the rest of
// the run. main owns it. The same on every system.
#pragma once

#include "door/io/console.h"

namespace doorman {

// Each system's own (platform/stop_signal.h, platform/stop_signal-win32.h).
class StopSignal;

// Sleeps until the host stops the door, then throws HostStop; defined
// beside each system's StopSignal.
[[noreturn]] void sleepUntilStop(const StopSignal& stop);

enum class ConsoleClaim {
  kNone,            // no link, or a device: the console as it always was
  kStandardIo,      // the link is the door's standard input and output
  kBesideTheLine,   // the link is a socket or descriptor of its own
};

// The local screen, quiet while the claim is kStandardIo.
class ClaimedScreen : public Screen {
 public:
  ClaimedScreen(Screen& screen, const ConsoleClaim& claim)
      : screen_(screen), claim_(claim) {}
  void write(std::string_view bytes) override;
  void newLine() override;
  void writeLines(std::string_view lines) override;
  void flush() override;
  void setNeeded(bool needed) override { screen_.setNeeded(needed); }

 private:
  bool quiet() const { return claim_ == ConsoleClaim::kStandardIo; }
  Screen& screen_;
  const ConsoleClaim& claim_;
};

// The local keyboard, giving no keys (it sleeps until the host's stop)
// while the claim is kStandardIo, or kBesideTheLine with a standard input
// that is not a terminal: `inputIsTerminal` is what main found it to be
// (isatty on Linux, a console on Windows).
class ClaimedKeyboard : public Keyboard {
 public:
  ClaimedKeyboard(Keyboard& keyboard, const ConsoleClaim& claim,
                  bool inputIsTerminal, const StopSignal& stop)
      : keyboard_(keyboard),
        claim_(claim),
        terminal_(inputIsTerminal),
        stop_(stop) {}
  void waitForKey() override;

 private:
  Keyboard& keyboard_;
  const ConsoleClaim& claim_;
  const bool terminal_;
  const StopSignal& stop_;
};

}  // namespace doorman
