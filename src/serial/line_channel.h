// The descriptors of the caller's line other than a device the door opens
// by path: the door's standard input and output, an inherited descriptor,
// and a connection the door opens (connect_kind.h). The door never changes
// what it shares with the host: an inherited socket is used as it is (every
// call is non-blocking by its flags, MSG_NOSIGNAL, never shutdown); any
// other inherited descriptor is opened again through /proc/self/fd, which
// gives the door an open file of its own whose O_NONBLOCK it may set.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

#include "platform/stop_signal.h"

namespace doorman {

struct Channel {
  int fd = -1;           // -1: none
  bool owned = false;    // the door opened it and closes it
  bool socket = false;   // moved with recv/send and per-call flags
  bool terminal = false;
  bool ok() const { return fd >= 0; }
};

// Non-blocking reads and writes; results as read(2) and write(2).
ssize_t receiveSome(const Channel& c, void* data, std::size_t size);
ssize_t sendSome(const Channel& c, const void* data, std::size_t size);

// The inherited descriptor `fd`, ready for non-blocking use; none when it
// is not open or cannot be used without changing the host's open file.
Channel adoptDescriptor(int fd);

// Whether two channels reach the same terminal.
bool sameTerminal(const Channel& a, const Channel& b);

// The longest the door waits for a connection it opens, a name's lookup
// included.
constexpr int kConnectMs = 5000;

// A non-blocking stream socket connected to `address` by `deadline`
// (monotonicMs): the descriptor, or -1 with errno set (ETIMEDOUT when the
// time ran out). Throws HostStop when the host stops the door meanwhile.
int connectStream(const sockaddr* address, socklen_t size, long long deadline,
                  const StopSignal& stop);

// Closes the door's own descriptor; an inherited one stays as it is. A
// connection the door opened is read empty first, so that closing it
// sends no reset and the kernel still delivers what it holds.
void releaseChannel(Channel& c);

}  // namespace doorman
