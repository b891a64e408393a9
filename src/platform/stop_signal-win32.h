// The host's request to stop, on Windows. A Windows host ends a door by
// closing its line or with TerminateProcess, so there is no signal to
// catch: the stop is an event that the console's control handler sets when
// the console is closed or the session logs off or shuts down. Ctrl-C and
// Ctrl-Break are keys there, never a stop. Every wait of the Windows
// adapters waits on the event as well and throws HostStop once it is set.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

namespace doorman {

class StopSignal {
 public:
  StopSignal();  // makes the event (manual reset, not set); no handler yet
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  // Installs the console control handler (once per process).
  void install();
  // What the handler does; tests call it directly.
  void raise() const;
  // Costs no system call, so the door may ask as often as it likes.
  bool raised() const;
  // Throws HostStop when the stop was asked for.
  void check() const;
  HANDLE event() const { return event_; }

 private:
  HANDLE event_ = nullptr;
  mutable std::atomic<bool> raised_{false};  // raise() comes from a thread
};

// Sleeps until one of `handles` is signalled, the stop is asked for or
// `timeoutMs` (negative: no limit) has passed. Throws HostStop when the stop
// was asked for; otherwise the index of the first signalled handle, or -1
// at the time-out. A handle that cannot be waited on counts as signalled.
int waitFor(const StopSignal& stop, const HANDLE* handles, DWORD count,
            int timeoutMs);

// The monotonic clock the waits measure their time by.
std::int64_t monotonicUs();
long long monotonicMs();

}  // namespace doorman
