/*
 * Makes stream sockets that are bound but not listening, so a test must call listen before anyone
 * can connect. The caller owns the returned descriptor.
 */
#include "support/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace doorman::test {

int bindLoopback(bool v6, int& port) {
  const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in6 a6{};
  sockaddr_in a4{};
  a6.sin6_family = AF_INET6;
  a6.sin6_addr = in6addr_loopback;
  a4.sin_family = AF_INET;
  a4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sockaddr* a = v6 ? reinterpret_cast<sockaddr*>(&a6)
                   : reinterpret_cast<sockaddr*>(&a4);
  socklen_t size = v6 ? sizeof a6 : sizeof a4;
  // The zeroed address asks for port 0, which lets the kernel pick a free one; getsockname then
  // writes the pick over the same structure.
  if (::bind(fd, a, size) != 0 || ::getsockname(fd, a, &size) != 0) {
    ::close(fd);
    return -1;
  }
  port = ntohs(v6 ? a6.sin6_port : a4.sin_port);
  return fd;
}

int bindUnix(const std::string& path) {
  sockaddr_un a{};
  if (path.size() >= sizeof a.sun_path) return -1;
  a.sun_family = AF_UNIX;
  // The terminator comes from the zeroed structure, as the size check leaves at least one byte
  // after the path.
  std::memcpy(a.sun_path, path.data(), path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace doorman::test
