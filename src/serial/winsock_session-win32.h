// Winsock, started for as long as one of these lives (WSAStartup and
// WSACleanup count the sessions themselves). The caller's line holds one,
// so that its sockets and the connections it opens work.
#pragma once

#include <winsock2.h>

namespace doorman {

class WinsockSession {
 public:
  WinsockSession() {
    WSADATA data;
    started_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~WinsockSession() {
    if (started_) ::WSACleanup();
  }
  WinsockSession(const WinsockSession&) = delete;
  WinsockSession& operator=(const WinsockSession&) = delete;

 private:
  bool started_ = false;
};

}  // namespace doorman
