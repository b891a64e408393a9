#include "serial/socket_takeover-win32.h"

#include <windows.h>

namespace doorman {

namespace {

bool knownSocket(SOCKET s) {
  int type = 0;
  int size = sizeof type;
  return ::getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type),
                      &size) == 0;
}

}  // namespace

TakenSocket takeOverSocket(SOCKET handle) {
  if (knownSocket(handle)) return {handle, false};
  if (::WSAGetLastError() != WSAENOTSOCK) return {};
  WSAPROTOCOL_INFOW info{};
  if (::WSADuplicateSocketW(handle, ::GetCurrentProcessId(), &info) != 0) {
    return {};  // no socket at all: a COM port, a pipe, a closed handle
  }
  const SOCKET own =
      ::WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO,
                   &info, 0, WSA_FLAG_OVERLAPPED);
  if (own == INVALID_SOCKET) return {};
  if (!knownSocket(own)) {
    ::closesocket(own);
    return {};
  }
  // The copy is the door's alone: no child of its own inherits it.
  ::SetHandleInformation(reinterpret_cast<HANDLE>(own), HANDLE_FLAG_INHERIT, 0);
  return {own, true};
}

}  // namespace doorman
