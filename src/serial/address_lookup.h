// The addresses of a TCP host, looked up within a time limit. A numeric
// address (127.0.0.1, ::1) is read at once; a name goes to the resolver on a
// thread of its own (timed_call.h), so that a resolver that does not answer
// holds the door no longer than the limit and never past the host's stop. A
// lookup given up on ends by itself later and frees what it found. Each
// system has its own (address_lookup-posix.cpp, address_lookup-win32.cpp);
// on Windows, Winsock must be started.
#pragma once

#include <functional>
#include <memory>
#include <string>

struct addrinfo;  // the system's own (netdb.h, ws2tcpip.h)

namespace doorman {

class StopSignal;  // the system's own

struct AddressFree {
  void operator()(addrinfo* list) const;  // freeaddrinfo
};
using AddressList = std::unique_ptr<addrinfo, AddressFree>;

// As getaddrinfo; tests put a resolver of their own in its place.
using Resolver = std::function<int(const char* host, const char* service,
                                   const addrinfo* hints, addrinfo** found)>;
// The system's getaddrinfo.
int systemResolver(const char* host, const char* service,
                   const addrinfo* hints, addrinfo** found);

// The stream addresses of `host` and `port`; none when the name is unknown
// or the lookup takes more than `limitMs`. Throws HostStop when the host
// stops the door meanwhile.
AddressList lookUpAddresses(const std::string& host, int port, int limitMs,
                            const StopSignal& stop,
                            const Resolver& resolve = systemResolver);

}  // namespace doorman
