/*
 * Tries the host twice: first getaddrinfo on the calling thread with numeric-only hints, then, if
 * that fails, `resolve` inside a TimedCall while the caller waits on its EventDone. An unknown
 * name, a missing event and a lookup past its limit all give the same empty list.
 */
#include "serial/address_lookup.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/stop_signal-win32.h"
#include "serial/timed_call.h"

namespace doorman {

void AddressFree::operator()(addrinfo* list) const { ::freeaddrinfo(list); }

int systemResolver(const char* host, const char* service,
                   const addrinfo* hints, addrinfo** found) {
  return ::getaddrinfo(host, service, hints, found);
}

namespace {

// The lookup thread sets it when it is done.
class EventDone {
 public:
  // Manual reset, initially unset: once set it stays set, so a wait begun after the lookup ended
  // still returns at once.
  EventDone() : event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~EventDone() {
    if (event_ != nullptr) ::CloseHandle(event_);
  }
  EventDone(const EventDone&) = delete;
  EventDone& operator=(const EventDone&) = delete;
  bool ok() const { return event_ != nullptr; }
  void set() { ::SetEvent(event_); }
  HANDLE event() const { return event_; }

 private:
  HANDLE event_;
};

}  // namespace

AddressList lookUpAddresses(const std::string& host, int port, int limitMs,
                            const StopSignal& stop, const Resolver& resolve) {
  const std::string service = std::to_string(port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // AI_NUMERICHOST makes a name fail here instead of being queried on the caller's thread.
  hints.ai_flags = AI_NUMERICSERV | AI_NUMERICHOST;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) == 0) {
    return AddressList(found);
  }
  hints.ai_flags = AI_NUMERICSERV;
  // Captures copies, since the lookup may outlive this call and its arguments; `hints` must have
  // its final flags by now.
  TimedCall<AddressList, EventDone> lookup([host, service, resolve, hints] {
    addrinfo* list = nullptr;
    if (resolve(host.c_str(), service.c_str(), &hints, &list) != 0) {
      list = nullptr;
    }
    return AddressList(list);
  });
  if (!lookup.done().ok()) return {};
  const HANDLE finished = lookup.done().event();
  // The wait's result is not needed: take() shows whether a list arrived.
  waitFor(stop, &finished, 1, limitMs);
  return lookup.take().value_or(AddressList());
}

}  // namespace doorman
