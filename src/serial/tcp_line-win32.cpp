#include <winsock2.h>
#include <ws2tcpip.h>

#include "serial/address_lookup.h"
#include "serial/line_channel-win32.h"
#include "serial/line_value.h"
#include "serial/tcp_line.h"

namespace doorman {

Channel connectTcp(const LineValue& line, const StopSignal& stop) {
  // One deadline for the lookup, then all addresses together.
  const long long deadline = monotonicMs() + kConnectMs;
  const AddressList found =
      lookUpAddresses(line.address, line.port, kConnectMs, stop);
  for (const addrinfo* a = found.get(); a != nullptr; a = a->ai_next) {
    stop.check();
    const SOCKET s = connectStream(a->ai_addr, static_cast<int>(a->ai_addrlen),
                                   deadline, stop);
    if (s == INVALID_SOCKET) continue;
    // The door gathers its sends itself; the prompt must not wait for an
    // acknowledgement.
    const BOOL on = TRUE;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY,
                 reinterpret_cast<const char*>(&on), sizeof on);
    return ownConnection(s);
  }
  return {};
}

}  // namespace doorman
