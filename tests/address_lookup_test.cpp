// Looking up a TCP host with a resolver of the test's own: one that answers,
// and one that does not answer until the test lets it.
#include "serial/address_lookup.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "door/failure.h"
#include "platform/stop_signal.h"

namespace doorman {
namespace {

constexpr int kLongMs = 60000;  // never reached when the door is right

// A resolver that holds every lookup until released, then answers with the
// loopback address. It outlives the lookup threads it is copied into.
struct HeldResolver {
  struct State {
    std::mutex lock;
    std::condition_variable changed;
    bool released = false;
    int calls = 0;
    int finished = 0;
  };
  std::shared_ptr<State> state = std::make_shared<State>();

  Resolver resolver() const {
    return [state = state](const char*, const char* service,
                           const addrinfo* hints, addrinfo** found) {
      {
        std::unique_lock<std::mutex> hold(state->lock);
        ++state->calls;
        state->changed.wait(hold, [&] { return state->released; });
      }
      const int result = ::getaddrinfo("127.0.0.1", service, hints, found);
      const std::lock_guard<std::mutex> hold(state->lock);
      ++state->finished;
      state->changed.notify_all();
      return result;
    };
  }
  // Lets every lookup answer and waits until `lookups` have.
  void releaseAndWait(int lookups) const {
    std::unique_lock<std::mutex> hold(state->lock);
    state->released = true;
    state->changed.notify_all();
    state->changed.wait(hold, [&] { return state->finished == lookups; });
  }
};

std::vector<std::string> addresses(const AddressList& list) {
  std::vector<std::string> out;
  for (const addrinfo* a = list.get(); a != nullptr; a = a->ai_next) {
    char text[INET6_ADDRSTRLEN] = {};
    const void* where =
        a->ai_family == AF_INET
            ? static_cast<const void*>(
                  &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr)
            : static_cast<const void*>(
                  &reinterpret_cast<const sockaddr_in6*>(a->ai_addr)->sin6_addr);
    ::inet_ntop(a->ai_family, where, text, sizeof text);
    out.emplace_back(text);
  }
  return out;
}

TEST(AddressLookup, NumericAddressesNeedNoResolver) {
  StopSignal stop;
  const Resolver never = [](const char*, const char*, const addrinfo*,
                            addrinfo**) {
    ADD_FAILURE() << "the resolver was asked";
    return EAI_FAIL;
  };
  EXPECT_EQ(addresses(lookUpAddresses("127.0.0.1", 23, kLongMs, stop, never)),
            std::vector<std::string>{"127.0.0.1"});
  EXPECT_EQ(addresses(lookUpAddresses("::1", 23, kLongMs, stop, never)),
            std::vector<std::string>{"::1"});
}

TEST(AddressLookup, ANameGoesToTheResolver) {
  StopSignal stop;
  HeldResolver resolver;
  resolver.state->released = true;
  EXPECT_EQ(addresses(lookUpAddresses("bbs.example", 23, kLongMs, stop,
                                      resolver.resolver())),
            std::vector<std::string>{"127.0.0.1"});
  const Resolver unknown = [](const char*, const char*, const addrinfo*,
                              addrinfo**) { return EAI_NONAME; };
  EXPECT_EQ(lookUpAddresses("nowhere.example", 23, kLongMs, stop, unknown),
            nullptr);
}

TEST(AddressLookup, AResolverThatDoesNotAnswerHoldsNothing) {
  HeldResolver resolver;
  {
    // Past its limit the lookup is given up on.
    StopSignal stop;
    EXPECT_EQ(lookUpAddresses("slow.example", 23, 20, stop,
                              resolver.resolver()),
              nullptr);
  }
  {
    // The host's stop ends it at once, whatever the limit.
    StopSignal stop;
    stop.raise();
    EXPECT_THROW(lookUpAddresses("slow.example", 23, kLongMs, stop,
                                 resolver.resolver()),
                 HostStop);
  }
  // The abandoned lookups still end, and free what they found.
  resolver.releaseAndWait(2);
}

}  // namespace
}  // namespace doorman
