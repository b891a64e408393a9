// What doorman-check says about the caller's line, found without opening
// it: the door opens the line named by DOORMAN_COM<n> (else the one the drop
// file names, else /dev/ttyS<n-1>), and a line it cannot open or set up has
// no carrier, so the display stops at the first line sent. A device is only
// looked at (it exists, it is a terminal); opening one could raise its modem
// lines. stdio, fd:N and the kinds the door connects to (tcp:, unix:) are
// described, not used. A device at a rate outside the standard table is
// unusable where the system refuses termios2, as in the door.
#pragma once

#include <string>

#include "door/io/serial_link.h"
#include "platform/environment.h"
#include "serial/pace_option.h"
#include "serial/terminal.h"

namespace doorman {

struct LinkCheck {
  // "device", "stdio", "descriptor", "unusable", or the name of a kind the
  // door connects to ("tcp", "unix").
  std::string kind;
  std::string line;    // the value as set (or the default device)
  std::string description;  // the line in plain words
  std::string source;  // "DOORMAN_COM1", "drop file" or "default"
  bool usable = false;  // as far as can be told without opening it
  bool checked = false;  // a device looked at; the others are not tried
  std::string problem;  // plain words; empty when usable
  PaceOption pace;  // ",pace" with the connection speed put in
};

// `calls` are the door's terminal calls, asked only whether the system
// takes termios2 (of a pseudo-terminal of their own).
LinkCheck checkLink(const Environment& env, const LineRequest& request,
                    const TerminalCalls& calls = kernelCalls());

}  // namespace doorman
