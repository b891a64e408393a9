// The host's request to stop. SIGTERM and SIGHUP only write a byte to a
// self-pipe; every wait of the platform layer polls the pipe as well and
// throws HostStop once it is readable, so the door acts on the signal at its
// next wait or write. SIGINT, SIGQUIT and SIGPIPE are ignored: Ctrl-C is a
// key, and a closed pipe shows up as a write error.
#pragma once

#include <poll.h>

#include <atomic>
#include <cstdint>

namespace doorman {

class StopSignal {
 public:
  StopSignal();  // makes the pipe; no handler yet
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  // Installs the signal dispositions above (once per process).
  void install();
  // What the handler does; tests call it directly.
  void raise() const;
  // Costs no system call, so the door may ask as often as it likes.
  bool raised() const;
  // Throws HostStop when the stop was asked for.
  void check() const;
  int fd() const { return readFd_; }

 private:
  int readFd_ = -1;
  int writeFd_ = -1;
  bool installed_ = false;
  mutable std::atomic<bool> raised_{false};  // raise() may come from a thread
};

// Sleeps in poll on `fds` and the stop pipe for up to `timeoutMs`
// (negative: no limit), retrying after EINTR for the time that is left.
// Throws HostStop when the stop was asked for; otherwise returns poll's
// count, with each entry's revents filled in.
int waitFor(const StopSignal& stop, pollfd* fds, nfds_t count, int timeoutMs);

// The monotonic clock the waits measure their time by.
std::int64_t monotonicUs();
long long monotonicMs();

}  // namespace doorman
