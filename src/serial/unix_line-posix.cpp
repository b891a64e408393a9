/*
 * Turns the parsed path into a socket address and calls connectStream until it connects, fails for
 * good or runs into one fixed deadline, sleeping between tries only when errno is EAGAIN.
 */
#include "serial/unix_line.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "serial/line_channel.h"
#include "serial/line_value.h"

namespace doorman {

static_assert(kUnixPathLongest == sizeof(sockaddr_un::sun_path) - 1);

namespace {

constexpr int kRetryMs = 55;  // a clock tick between tries on a full queue

}  // namespace

Channel connectUnix(const LineValue& line, const StopSignal& stop) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies no NUL: the zeroed address supplies it, because parse refuses a path longer than
  // kUnixPathLongest, one byte less than sun_path.
  std::memcpy(address.sun_path, line.address.data(), line.address.size());
  const auto* to = reinterpret_cast<const sockaddr*>(&address);
  const long long deadline = monotonicMs() + kConnectMs;
  for (;;) {
    const int fd = connectStream(to, sizeof address, deadline, stop);
    if (fd >= 0) return {fd, true, true, false};
    if (errno != EAGAIN) return {};  // no such file, not a socket, refused
    const long long left = deadline - monotonicMs();
    if (left <= 0) return {};
    waitFor(stop, nullptr, 0,
            static_cast<int>(std::min<long long>(left, kRetryMs)));
  }
}

}  // namespace doorman
