#include "serial/address_lookup.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <unistd.h>

#include "platform/stop_signal.h"
#include "serial/timed_call.h"

namespace doorman {

void AddressFree::operator()(addrinfo* list) const { ::freeaddrinfo(list); }

int systemResolver(const char* host, const char* service,
                   const addrinfo* hints, addrinfo** found) {
  return ::getaddrinfo(host, service, hints, found);
}

namespace {

addrinfo streamHints(int flags) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | flags;
  return hints;
}

// The lookup thread writes a byte when it is done.
class PipeDone {
 public:
  PipeDone() {
    if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) fds_[0] = fds_[1] = -1;
  }
  ~PipeDone() {
    for (const int fd : fds_) {
      if (fd >= 0) ::close(fd);
    }
  }
  PipeDone(const PipeDone&) = delete;
  PipeDone& operator=(const PipeDone&) = delete;
  bool ok() const { return fds_[0] >= 0; }
  void set() {
    const char done = 1;
    [[maybe_unused]] const ssize_t n = ::write(fds_[1], &done, 1);
  }
  int fd() const { return fds_[0]; }

 private:
  int fds_[2] = {-1, -1};
};

}  // namespace

AddressList lookUpAddresses(const std::string& host, int port, int limitMs,
                            const StopSignal& stop, const Resolver& resolve) {
  const std::string service = std::to_string(port);
  const addrinfo numeric = streamHints(AI_NUMERICHOST);
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), service.c_str(), &numeric, &found) == 0) {
    return AddressList(found);
  }
  TimedCall<AddressList, PipeDone> lookup([host, service, resolve] {
    const addrinfo hints = streamHints(0);
    addrinfo* list = nullptr;
    if (resolve(host.c_str(), service.c_str(), &hints, &list) != 0) {
      list = nullptr;
    }
    return AddressList(list);
  });
  if (!lookup.done().ok()) return {};
  pollfd p{lookup.done().fd(), POLLIN, 0};
  waitFor(stop, &p, 1, limitMs);
  return lookup.take().value_or(AddressList());
}

}  // namespace doorman
