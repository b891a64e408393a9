// An inherited socket that wine does not know as one. Wine's ws2_32 knows
// only the sockets its own process made: on a socket handle inherited
// through CreateProcess, getsockopt, send and closesocket answer
// WSAENOTSOCK (recv, select and ReadFile still work). The door then takes
// the socket over: WSADuplicateSocketW to its own process and WSASocketW
// from that protocol info give a socket of the door's own on the same
// connection, which every call takes. On Windows the handle is a socket
// as it comes and is used as it is.
#pragma once

#include <winsock2.h>

namespace doorman {

struct TakenSocket {
  SOCKET socket = INVALID_SOCKET;  // INVALID_SOCKET: `handle` is no socket
  bool copy = false;  // the door's own copy, which it closes; else the
                      // inherited handle itself, which it leaves open
};

// `handle` as a socket the door can use (Winsock must be started).
TakenSocket takeOverSocket(SOCKET handle);

}  // namespace doorman
