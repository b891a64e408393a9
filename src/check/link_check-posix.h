// The look at a device line on Linux: it exists, it is a terminal (a
// character device of the kernel's tty classes), this user may open it
// for reading and writing, and a rate outside the standard table is one
// the system can set (termios2: terminal.h), as the door finds them.
#pragma once

#include "check/link_check.h"
#include "serial/terminal.h"

namespace doorman {

// `calls` are the door's terminal calls, asked only whether the system
// takes termios2 (of a pseudo-terminal of their own).
LinkCheck checkLink(const Environment& env, const LineRequest& request,
                    const TerminalCalls& calls);

}  // namespace doorman
