#include "serial/line_channel.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "serial/address_lookup.h"

namespace doorman {

namespace {

constexpr int kConnectMs = 5000;  // the lookup, then all addresses together
constexpr int kFlags = MSG_DONTWAIT | MSG_NOSIGNAL;

long long monotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// One attempt on one address until `deadline`; the socket or -1.
int connectOne(const addrinfo& a, long long deadline, const StopSignal& stop) {
  const int fd = ::socket(a.ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC,
                          0);
  if (fd < 0) return -1;
  struct Closer {
    int fd;
    ~Closer() {
      if (fd >= 0) ::close(fd);
    }
  } guard{fd};
  if (::connect(fd, a.ai_addr, a.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) return -1;
    pollfd p{fd, POLLOUT, 0};
    const long long left = deadline - monotonicMs();
    if (left <= 0 || waitFor(stop, &p, 1, static_cast<int>(left)) == 0) {
      return -1;
    }
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 ||
        error != 0) {
      return -1;
    }
  }
  // The door gathers its sends itself; the prompt must not wait for an
  // acknowledgement.
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  guard.fd = -1;
  return fd;
}

}  // namespace

ssize_t receiveSome(const Channel& c, void* data, std::size_t size) {
  if (c.socket) return ::recv(c.fd, data, size, MSG_DONTWAIT);
  return ::read(c.fd, data, size);
}

ssize_t sendSome(const Channel& c, const void* data, std::size_t size) {
  if (c.socket) return ::send(c.fd, data, size, kFlags);
  return ::write(c.fd, data, size);
}

Channel adoptDescriptor(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  struct stat st;
  if (flags < 0 || ::fstat(fd, &st) != 0) return {};
  if (S_ISSOCK(st.st_mode)) return {fd, false, true, false};
  const bool terminal = ::isatty(fd) == 1;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const int own = ::open(path.c_str(), (flags & O_ACCMODE) | O_NONBLOCK |
                                           O_NOCTTY | O_CLOEXEC);
  if (own >= 0) return {own, true, false, terminal};
  // The host's own file is non-blocking already: the door can use it as
  // it is.
  if (flags & O_NONBLOCK) return {fd, false, false, terminal};
  return {};
}

bool sameTerminal(const Channel& a, const Channel& b) {
  struct stat sa, sb;
  return a.terminal && b.terminal && ::fstat(a.fd, &sa) == 0 &&
         ::fstat(b.fd, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

Channel connectTcp(const std::string& host, int port, const StopSignal& stop) {
  const long long deadline = monotonicMs() + kConnectMs;
  const AddressList found = lookUpAddresses(host, port, kConnectMs, stop);
  for (const addrinfo* a = found.get(); a != nullptr; a = a->ai_next) {
    stop.check();
    const int fd = connectOne(*a, deadline, stop);
    if (fd >= 0) return {fd, true, true, false};
  }
  return {};
}

void releaseChannel(Channel& c) {
  if (c.owned && c.fd >= 0) {
    if (c.socket) {
      char sink[4096];
      while (::recv(c.fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {
      }
    }
    ::close(c.fd);
  }
  c = {};
}

}  // namespace doorman
