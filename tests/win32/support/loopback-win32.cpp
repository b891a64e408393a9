/*
 * Makes TCP sockets on the loopback addresses through Winsock and moves bytes over them with
 * blocking calls. LoopbackPair opens a listener with listenLoopback, connects to the port that it
 * reports, accepts the other end and then drops the listener. Winsock has to be started in the
 * process before any of this is called.
 */
#include "support/loopback-win32.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <cstring>

namespace doorman::test {

namespace {

void keepToItself(SOCKET s) {
  ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
}

}  // namespace

SOCKET listenLoopback(bool v6, int& port, int backlog) {
  const SOCKET s = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
  if (s == INVALID_SOCKET) return s;
  keepToItself(s);
  sockaddr_storage address{};
  int size = 0;
  if (v6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&address);
    a->sin6_family = AF_INET6;
    a->sin6_addr = in6addr_loopback;
    size = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&address);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    size = sizeof *a;
  }
  // The port was left at zero, so bind picks a free one; getsockname then reads back which.
  auto* any = reinterpret_cast<sockaddr*>(&address);
  if (::bind(s, any, size) != 0 || ::listen(s, backlog) != 0 ||
      ::getsockname(s, any, &size) != 0) {
    ::closesocket(s);
    return INVALID_SOCKET;
  }
  port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                  : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  return s;
}

LoopbackPair::LoopbackPair() {
  int port = 0;
  const SOCKET listener = listenLoopback(false, port);
  if (listener == INVALID_SOCKET) return;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<u_short>(port));
  caller = ::socket(AF_INET, SOCK_STREAM, 0);
  keepToItself(caller);
  // The listener's backlog completes the connect before accept is called, so one thread can make
  // both ends.
  if (::connect(caller, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    door = ::accept(listener, nullptr, nullptr);
    keepToItself(door);
  }
  ::closesocket(listener);
}

LoopbackPair::~LoopbackPair() {
  hangUp();
  if (door != INVALID_SOCKET) ::closesocket(door);
}

void LoopbackPair::hangUp() {
  if (caller != INVALID_SOCKET) ::closesocket(caller);
  // Marks the end as closed, so that the destructor or a second call does not close it again.
  caller = INVALID_SOCKET;
}

std::string readSome(SOCKET s, std::size_t count, int quietMs) {
  std::string got;
  char buffer[65536];
  while (got.size() < count) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    // Split into seconds and microseconds: 1500 ms gives 1 and 500000. It is set afresh each
    // round, so the quiet time counts from the last bytes.
    timeval limit{quietMs / 1000, (quietMs % 1000) * 1000};
    if (::select(0, &readable, nullptr, nullptr, &limit) != 1) break;
    // Asking for no more than is still missing leaves any bytes past `count` in the socket for the
    // next read.
    const int want = static_cast<int>(
        std::min(sizeof buffer, count - got.size()));
    const int n = ::recv(s, buffer, want, 0);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

bool writeAll(SOCKET s, const std::string& bytes) {
  std::size_t done = 0;
  // send may take only part of what it is offered, so the rest is offered again from `done`.
  while (done < bytes.size()) {
    const int n = ::send(s, bytes.data() + done,
                         static_cast<int>(bytes.size() - done), 0);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace doorman::test
