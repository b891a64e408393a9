#include "platform/stop_signal-win32.h"

#include <algorithm>
#include <vector>

#include "door/failure.h"

namespace doorman {

namespace {

// The one piece of process-wide state: the control handler runs on a
// thread of the system's and can reach nothing else. Set once by install().
std::atomic<const StopSignal*> gInstalled{nullptr};

BOOL WINAPI onControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      return TRUE;  // a key, never a stop
    default: {
      // Close, log-off, shut-down: the system ends the process once the
      // handler returns, so it waits here while the run shuts down.
      if (const StopSignal* stop = gInstalled.load()) stop->raise();
      ::Sleep(5000);
      return TRUE;
    }
  }
}

}  // namespace

std::int64_t monotonicUs() {
  static const LONGLONG frequency = [] {
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return f.QuadPart;
  }();
  LARGE_INTEGER now;
  ::QueryPerformanceCounter(&now);
  const LONGLONG seconds = now.QuadPart / frequency;
  const LONGLONG rest = now.QuadPart % frequency;
  return seconds * 1000000LL + rest * 1000000LL / frequency;
}

long long monotonicMs() { return monotonicUs() / 1000; }

StopSignal::StopSignal()
    : event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

StopSignal::~StopSignal() {
  const StopSignal* self = this;
  gInstalled.compare_exchange_strong(self, nullptr);
  if (event_ != nullptr) ::CloseHandle(event_);
}

void StopSignal::install() {
  gInstalled = this;
  ::SetConsoleCtrlHandler(onControl, TRUE);
}

void StopSignal::raise() const {
  raised_ = true;
  if (event_ != nullptr) ::SetEvent(event_);
}

bool StopSignal::raised() const { return raised_; }

void StopSignal::check() const {
  if (raised()) throw HostStop();
}

int waitFor(const StopSignal& stop, const HANDLE* handles, DWORD count,
            int timeoutMs) {
  stop.check();
  std::vector<HANDLE> all(handles, handles + count);
  if (stop.event() != nullptr) all.push_back(stop.event());
  const DWORD limit =
      timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
  const DWORD n = ::WaitForMultipleObjects(static_cast<DWORD>(all.size()),
                                           all.data(), FALSE, limit);
  stop.check();
  if (n == WAIT_TIMEOUT) return -1;
  if (n >= WAIT_OBJECT_0 && n < WAIT_OBJECT_0 + count) {
    return static_cast<int>(n - WAIT_OBJECT_0);
  }
  if (n >= WAIT_ABANDONED_0 && n < WAIT_ABANDONED_0 + count) {
    return static_cast<int>(n - WAIT_ABANDONED_0);
  }
  return 0;  // WAIT_FAILED: a handle that cannot be waited on
}

}  // namespace doorman
