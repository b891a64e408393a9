// Which line serial port n is: DOORMAN_COM<n> when set, else the line the
// drop file names, else the system's own port of that number
// (port_device-posix.cpp: /dev/ttyS<n-1>; port_device-win32.cpp: COM<n>).
#pragma once

#include <string>

#include "door/io/serial_link.h"
#include "platform/console_claim.h"
#include "platform/environment.h"
#include "serial/line_value.h"

namespace doorman {

// The line for port `commPort` (from 1): DOORMAN_COM<n> when set, else
// `hostLine` when the drop file named the line, else systemPort(n); empty
// when there is none.
std::string portDevice(const Environment& env, int commPort,
                       const std::string& hostLine = {});

// This system's serial port n (from 1), as a line value names it.
std::string systemPort(int commPort);

// The line a run asks for, as each system's link opens it: portDevice's
// value, parsed, with ",pace" given the connection speed (settlePace).
LineValue requestedLine(const Environment& env, const LineRequest& request);

// What a line of `kind` takes of the local console (console_claim.h): a
// stdio line takes it all (even one that cannot be used: it is still the
// caller's); a descriptor or a connection takes nothing but is beside it.
ConsoleClaim consoleClaimOf(LineKind kind);

}  // namespace doorman
