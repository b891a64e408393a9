/*
 * Checks a Unix socket path and connects to it, trying again while the listener's queue is full.
 * The functions are reached through the kUnixLine table, and connect relies on parse having
 * limited the path's length.
 */
#include "serial/unix_line.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "serial/line_value.h"

namespace doorman {

namespace {

// One byte of sun_path is kept back for the terminating NUL.
constexpr std::size_t kLongest = sizeof(sockaddr_un::sun_path) - 1;
constexpr int kRetryMs = 55;  // a clock tick between tries on a full queue

std::string parse(std::string_view path, LineValue& line) {
  if (path.empty()) return "no path after unix: (unix:PATH)";
  // The kernel would end the path at the NUL and connect to a shorter name than the one given.
  if (path.find('\0') != std::string_view::npos) {
    return "the path holds a NUL byte";
  }
  if (path.size() > kLongest) {
    return "the path is " + std::to_string(path.size()) +
           " bytes long, more than a socket address holds (" +
           std::to_string(kLongest) + ")";
  }
  line.address = std::string(path);
  return {};
}

std::string describe(const LineValue& line) {
  return "a connection to the Unix socket " + line.address;
}

std::string write(const LineValue& line) { return "unix:" + line.address; }

Channel connect(const LineValue& line, const StopSignal& stop) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // No bounds check is needed after parse, and the zeroed structure supplies the NUL behind the
  // path.
  std::memcpy(address.sun_path, line.address.data(), line.address.size());
  const auto* to = reinterpret_cast<const sockaddr*>(&address);
  const long long deadline = monotonicMs() + kConnectMs;
  for (;;) {
    const int fd = connectStream(to, sizeof address, deadline, stop);
    if (fd >= 0) return {fd, true, true, false};
    // EAGAIN means the queue is full, which may pass; other errors end the attempt at once.
    if (errno != EAGAIN) return {};  // no such file, not a socket, refused
    const long long left = deadline - monotonicMs();
    if (left <= 0) return {};
    // With 20 ms left it sleeps 20, not 55, so the wait does not run past the deadline.
    waitFor(stop, nullptr, 0,
            static_cast<int>(std::min<long long>(left, kRetryMs)));
  }
}

}  // namespace

const ConnectKind kUnixLine = {"unix", "unix:", parse, describe, write,
                               connect};

}  // namespace doorman
