// "unix:PATH": a connection the door opens to the Unix stream socket at
// PATH (absolute, or relative to the working directory). PATH is 1 to 107
// bytes, what a socket address holds. No such file, a file that is not a
// socket and a socket nobody listens on leave the line without carrier at
// once. A listener whose queue is full refuses at once too (EAGAIN), with
// nothing to wait on: the door tries again each clock tick until kConnectMs
// have passed, and a stop ends those sleeps at once.
#pragma once

#include <cstddef>

#include "serial/connect_kind.h"

namespace doorman {

extern const ConnectKind kUnixLine;

// The longest path a socket address holds, without its final NUL.
constexpr std::size_t kUnixPathLongest = 107;

// The connection, on this system (unix_line-posix.cpp, unix_line-win32.cpp).
Channel connectUnix(const LineValue& line, const StopSignal& stop);

}  // namespace doorman
