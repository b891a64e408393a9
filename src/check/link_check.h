// What doorman-check says about the caller's line, found without opening
// it: the door opens the line named by DOORMAN_COM<n> (else the one the drop
// file names, else the system's port n), and a line it cannot open or set
// up has no carrier, so the display stops at the first line sent. stdio,
// fd:N and the kinds the door connects to (tcp:, unix:) are described, not
// used. A device is only looked at, by each system in its own way
// (link_check-posix.cpp, link_check-win32.cpp): opening one could raise its
// modem lines.
#pragma once

#include <string>

#include "door/io/serial_link.h"
#include "platform/environment.h"
#include "serial/pace_option.h"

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

// The line of `request`, looked at on this system.
LinkCheck checkLink(const Environment& env, const LineRequest& request);

// What the line's value alone says, for each system's checkLink. A device
// comes back as kind "device", checked, with `line` its path and not yet
// usable; its description names it as `deviceWords` says ("the terminal
// device /dev/ttyS0"), followed by its options.
LinkCheck describeLink(const Environment& env, const LineRequest& request,
                       std::string (*deviceWords)(const std::string& device));

}  // namespace doorman
