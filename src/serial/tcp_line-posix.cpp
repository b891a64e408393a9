#include "serial/tcp_line.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "serial/address_lookup.h"
#include "serial/line_channel.h"
#include "serial/line_value.h"

namespace doorman {

Channel connectTcp(const LineValue& line, const StopSignal& stop) {
  // One deadline for the lookup, then all addresses together.
  const long long deadline = monotonicMs() + kConnectMs;
  const AddressList found =
      lookUpAddresses(line.address, line.port, kConnectMs, stop);
  for (const addrinfo* a = found.get(); a != nullptr; a = a->ai_next) {
    stop.check();
    const int fd = connectStream(a->ai_addr, a->ai_addrlen, deadline, stop);
    if (fd < 0) continue;
    // The door gathers its sends itself; the prompt must not wait for an
    // acknowledgement.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return {fd, true, true, false};
  }
  return {};
}

}  // namespace doorman
