// Sockets on the loopback addresses for the Windows tests: a listener, a
// connected pair (the caller's end and the door's), and reading and
// writing as the caller. Nothing leaves the machine; no socket is
// inherited by a child unless a test makes it so.
#pragma once

#include <winsock2.h>

#include <cstddef>
#include <string>

namespace doorman::test {

// A TCP socket listening on a free port of 127.0.0.1 (or ::1 with `v6`),
// the port in `port`; INVALID_SOCKET where the machine has no such
// address.
SOCKET listenLoopback(bool v6, int& port, int backlog = 1);

// Two ends of one TCP connection on 127.0.0.1.
struct LoopbackPair {
  LoopbackPair();
  ~LoopbackPair();
  LoopbackPair(const LoopbackPair&) = delete;
  LoopbackPair& operator=(const LoopbackPair&) = delete;
  void hangUp();  // closes the caller's end
  SOCKET caller = INVALID_SOCKET;
  SOCKET door = INVALID_SOCKET;
};

// Reads until `count` bytes came, nothing came for `quietMs`, or the other
// side is gone.
std::string readSome(SOCKET s, std::size_t count, int quietMs);
// Writes all of `bytes`; false when the socket refuses them.
bool writeAll(SOCKET s, const std::string& bytes);

}  // namespace doorman::test
