// What doorman-check says about the caller's line, found without opening
// it: the door opens the line named by DOORMAN_COM<n> (else /dev/ttyS<n-1>),
// and a line it cannot open or set up has no carrier, so the display stops
// at the first line sent. A device is only looked at (it exists, it is a
// terminal); opening one could raise its modem lines.
#pragma once

#include <string>

#include "door/io/serial_link.h"
#include "platform/environment.h"

namespace doorman {

struct LinkCheck {
  // "device", or "not a device path" for a value naming another kind of
  // line (stdio, fd:N, tcp:HOST:PORT, or one with a ",telnet" or ",utf8"
  // suffix), which this door cannot use.
  std::string kind;
  std::string line;    // the device path or the value as set
  std::string source;  // "DOORMAN_COM1", "drop file" or "default"
  bool usable = false;
  std::string problem;  // plain words; empty when usable
};

LinkCheck checkLink(const Environment& env, const LineRequest& request);

}  // namespace doorman
