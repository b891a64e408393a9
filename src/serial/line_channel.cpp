/*
 * Moves bytes over the caller's line and manages its descriptors. adoptDescriptor and
 * connectStream supply descriptors that are ready for non-blocking use, receiveSome and sendSome
 * choose the system call by the socket flag, and releaseChannel ends a channel's use. The owned
 * flag decides whether the release closes the descriptor.
 */
#include "serial/line_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace doorman {

namespace {

constexpr int kFlags = MSG_DONTWAIT | MSG_NOSIGNAL;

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
  // The host's access mode is kept, so a read-only descriptor is reopened read-only.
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

int connectStream(const sockaddr* address, socklen_t size, long long deadline,
                  const StopSignal& stop) {
  const int fd = ::socket(address->sa_family,
                          SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // Closes the socket on each early return, and also when waitFor throws. The errno set before the
  // return is kept, because close may overwrite it and the caller reads it.
  struct Closer {
    int fd;
    ~Closer() {
      if (fd < 0) return;
      const int saved = errno;
      ::close(fd);
      errno = saved;
    }
  } guard{fd};
  if (::connect(fd, address, size) != 0) {
    if (errno != EINPROGRESS) return -1;
    pollfd p{fd, POLLOUT, 0};
    const long long left = deadline - monotonicMs();
    if (left <= 0 || waitFor(stop, &p, 1, static_cast<int>(left)) == 0) {
      errno = ETIMEDOUT;
      return -1;
    }
    // Writability only says that the attempt has ended. SO_ERROR tells how: a refused connection
    // gives ECONNREFUSED here, which is handed on through errno.
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
      return -1;
    }
    if (error != 0) {
      errno = error;
      return -1;
    }
  }
  // Disarms the guard, as the caller now owns the descriptor.
  guard.fd = -1;
  return fd;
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
  // With fd back at -1, a second release does nothing.
  c = {};
}

}  // namespace doorman
