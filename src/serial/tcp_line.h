// "tcp:HOST:PORT": a TCP connection the door opens. HOST is an IPv4
// address, an IPv6 address in brackets or a name (looked up within the
// connect time); PORT is 1 to 65535. Each address of the host is tried in
// turn, all within kConnectMs; a refusal or the time running out leaves
// the line without carrier.
#pragma once

#include "serial/connect_kind.h"

namespace doorman {

extern const ConnectKind kTcpLine;

// The connection, on this system (tcp_line-posix.cpp, tcp_line-win32.cpp).
Channel connectTcp(const LineValue& line, const StopSignal& stop);

}  // namespace doorman
