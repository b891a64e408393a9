/*
 * Turns handles and sockets into a Channel, and a Channel into the LineIo that serves its kind.
 * Inherited and standard handles are sorted by probing them in asLine, while ownConnection wraps a
 * socket the door connected itself. startLine then moves the Channel into the socket, port or pipe
 * implementation. The owned flag travels with the Channel and decides whether releaseChannel
 * closes anything.
 */
#include "serial/line_channel-win32.h"

#include <utility>

#include "serial/comm_port-win32.h"
#include "serial/pipe_line-win32.h"
#include "serial/socket_line-win32.h"
#include "serial/socket_takeover-win32.h"

namespace doorman {

namespace {

// A handle that is neither a COM port nor a socket: a pipe or a file is
// read and written as it is; anything else (a console, an event, a
// handle that is not open) is no line.
Channel asLine(HANDLE h) {
  Channel c;
  if (isCommPort(h)) {
    c.kind = Channel::Kind::kComm;
    c.handle = h;
    return c;
  }
  // Tried before the file type, since GetFileType reports a socket as FILE_TYPE_PIPE too and it
  // would be taken for a pipe.
  const TakenSocket taken = takeOverSocket(reinterpret_cast<SOCKET>(h));
  if (taken.socket != INVALID_SOCKET) {
    c.kind = Channel::Kind::kSocket;
    c.socket = taken.socket;
    c.owned = taken.copy;
    return c;
  }
  const DWORD type = ::GetFileType(h);
  if (type == FILE_TYPE_PIPE || type == FILE_TYPE_DISK) {
    c.kind = Channel::Kind::kPipe;
    c.handle = h;
  }
  return c;
}

}  // namespace

Channel adoptHandle(std::intptr_t value) {
  if (value <= 0) return {};
  return asLine(reinterpret_cast<HANDLE>(value));
}

Channel standardHandle(DWORD which) {
  const HANDLE h = ::GetStdHandle(which);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return {};
  // The console is the sysop's, never the caller's line.
  DWORD mode = 0;
  if (::GetConsoleMode(h, &mode)) return {};
  return asLine(h);
}

Channel ownConnection(SOCKET s) {
  Channel c;
  c.kind = Channel::Kind::kSocket;
  c.socket = s;
  c.owned = true;
  c.connected = true;
  return c;
}

void releaseChannel(Channel& c) {
  if (c.owned) {
    if (c.socket != INVALID_SOCKET) ::closesocket(c.socket);
    if (c.handle != nullptr) ::CloseHandle(c.handle);
  }
  // Emptying the Channel makes a second release harmless: owned is false by then.
  c = {};
}

std::unique_ptr<LineIo> startLine(Channel channel, const LineRequest& request,
                                  const StopSignal& stop) {
  switch (channel.kind) {
    case Channel::Kind::kSocket:
      return std::make_unique<SocketIo>(std::move(channel), stop);
    case Channel::Kind::kComm: {
      auto port = std::make_unique<CommIo>(std::move(channel), request, stop);
      // Dropping the refused port runs its destructor, which restores whatever state was saved and
      // releases the channel.
      if (!port->usable()) return nullptr;
      return port;
    }
    case Channel::Kind::kPipe:
      return std::make_unique<PipeIo>(std::move(channel), stop);
    case Channel::Kind::kNone:
      break;
  }
  return nullptr;
}

SOCKET connectStream(const sockaddr* address, int size, long long deadline,
                     const StopSignal& stop) {
  const SOCKET s = ::WSASocketW(address->sa_family, SOCK_STREAM, 0, nullptr, 0,
                                WSA_FLAG_OVERLAPPED);
  if (s == INVALID_SOCKET) return INVALID_SOCKET;
  struct Guard {
    SOCKET s;
    HANDLE event = nullptr;
    ~Guard() {
      // The closing calls may change the last error, so it is kept across them and the caller
      // still sees why the connect failed.
      const int error = ::WSAGetLastError();
      if (event != nullptr) ::CloseHandle(event);
      if (s != INVALID_SOCKET) ::closesocket(s);
      ::WSASetLastError(error);
    }
  } guard{s};
  ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  // The door's own socket: non-blocking, so that the connect can be waited
  // for with the host's stop.
  u_long on = 1;
  guard.event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (guard.event == nullptr || ::ioctlsocket(s, FIONBIO, &on) != 0 ||
      ::WSAEventSelect(s, guard.event, FD_CONNECT) != 0) {
    return INVALID_SOCKET;
  }
  if (::connect(s, address, size) != 0) {
    if (::WSAGetLastError() != WSAEWOULDBLOCK) return INVALID_SOCKET;
    // The deadline is absolute: with 5000 ms allowed and 1200 already spent, the wait gets 3800.
    const long long left = deadline - monotonicMs();
    if (left <= 0 || waitFor(stop, &guard.event, 1, static_cast<int>(left)) < 0) {
      ::WSASetLastError(WSAETIMEDOUT);
      return INVALID_SOCKET;
    }
    WSANETWORKEVENTS events{};
    if (::WSAEnumNetworkEvents(s, guard.event, &events) != 0) {
      return INVALID_SOCKET;
    }
    // The event fires for a refused connection as well as for a made one; this code tells them
    // apart.
    if (events.iErrorCode[FD_CONNECT_BIT] != 0) {
      ::WSASetLastError(events.iErrorCode[FD_CONNECT_BIT]);
      return INVALID_SOCKET;
    }
  }
  // Ends the event selection while the event still exists, as the guard closes it on return. The
  // socket stays non-blocking.
  if (::WSAEventSelect(s, nullptr, 0) != 0) return INVALID_SOCKET;
  // From here the caller owns the socket; the guard closes only the event.
  guard.s = INVALID_SOCKET;
  return s;
}

}  // namespace doorman
