#include "serial/address_lookup.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <mutex>
#include <thread>

namespace doorman {

namespace {

addrinfo streamHints(int flags) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | flags;
  return hints;
}

// What the lookup thread and the door share; whichever lets go last frees
// it, with what was found if the door no longer wants it.
struct Lookup {
  std::mutex lock;
  bool done = false;
  AddressList found;
  int fds[2] = {-1, -1};  // the thread writes a byte when it is done
  ~Lookup() {
    for (const int fd : fds) {
      if (fd >= 0) ::close(fd);
    }
  }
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
  auto lookup = std::make_shared<Lookup>();
  if (::pipe2(lookup->fds, O_CLOEXEC | O_NONBLOCK) != 0) return {};
  std::thread([lookup, host, service, resolve] {
    const addrinfo hints = streamHints(0);
    addrinfo* list = nullptr;
    if (resolve(host.c_str(), service.c_str(), &hints, &list) != 0) {
      list = nullptr;
    }
    const std::lock_guard<std::mutex> hold(lookup->lock);
    lookup->found.reset(list);
    lookup->done = true;
    const char done = 1;
    [[maybe_unused]] const ssize_t n = ::write(lookup->fds[1], &done, 1);
  }).detach();
  pollfd p{lookup->fds[0], POLLIN, 0};
  waitFor(stop, &p, 1, limitMs);
  const std::lock_guard<std::mutex> hold(lookup->lock);
  if (!lookup->done) return {};
  return std::move(lookup->found);
}

}  // namespace doorman
