// TCP sockets on the loopback addresses and Unix sockets, for tests that
// play a host or a caller on the network: nothing leaves the machine.
#pragma once

#include <string>

namespace doorman::test {

// A TCP socket (close-on-exec) bound to a free port of 127.0.0.1, or of ::1
// with `v6`; the port in `port`. -1 when the machine has no such address.
int bindLoopback(bool v6, int& port);

// A Unix stream socket (close-on-exec) bound to `path`, or -1.
int bindUnix(const std::string& path);

}  // namespace doorman::test
