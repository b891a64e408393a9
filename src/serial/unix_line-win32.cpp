// "unix:PATH" on Windows: an AF_UNIX stream connection, where the system
// has them (Windows 10 1803 and later). Where it has none (wine 8.0's
// ws2_32 answers WSAEAFNOSUPPORT), or the connection is refused or not
// made within kConnectMs, the line has no carrier. PATH is a Windows path.
#include <winsock2.h>
#include <afunix.h>

#include <cstring>

#include "serial/line_channel-win32.h"
#include "serial/line_value.h"
#include "serial/unix_line.h"

namespace doorman {

static_assert(kUnixPathLongest == sizeof(sockaddr_un::sun_path) - 1);

Channel connectUnix(const LineValue& line, const StopSignal& stop) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, line.address.data(), line.address.size());
  const SOCKET s =
      connectStream(reinterpret_cast<const sockaddr*>(&address), sizeof address,
                    monotonicMs() + kConnectMs, stop);
  if (s == INVALID_SOCKET) return {};
  return ownConnection(s);
}

}  // namespace doorman
