// Which line serial port n is: DOORMAN_COM<n> when set, else the line the
// drop file names, else the system's own port of that number
// (port_device-posix.cpp: /dev/ttyS<n-1>; port_device-win32.cpp: COM<n>).
#pragma once

#include <string>

#include "platform/environment.h"

namespace doorman {

// The line for port `commPort` (from 1): DOORMAN_COM<n> when set, else
// `hostLine` when the drop file named the line, else systemPort(n); empty
// when there is none.
std::string portDevice(const Environment& env, int commPort,
                       const std::string& hostLine = {});

// This system's serial port n (from 1), as a line value names it.
std::string systemPort(int commPort);

}  // namespace doorman
