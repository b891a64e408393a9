// A clock for end-to-end tests, preloaded into the real binary: the system
// time (CLOCK_REALTIME) starts at DOORMAN_TEST_CLOCK_START, seconds since
// the epoch, at the program's first reading, and runs on at its real pace.
// Other clocks are left alone. Built with the program's own flags, so on a
// 32-bit target with a 64-bit time_t it stands in for the call that the
// program makes (__clock_gettime64).
//
// The time comes from the kernel's own call, not from the C library's
// through dlsym: which name the library's call has (clock_gettime or
// __clock_gettime64) depends on the target and the library's version, and
// a name looked up that is not there is a crash at the first reading.
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

namespace {

int kernelClock(clockid_t clock, timespec* ts) {
#if defined(__USE_TIME_BITS64) && defined(SYS_clock_gettime64)
  // A 32-bit target: the 64-bit call fills the 64-bit timespec.
  return static_cast<int>(::syscall(SYS_clock_gettime64, clock, ts));
#else
  return static_cast<int>(::syscall(SYS_clock_gettime, clock, ts));
#endif
}

// The shift from the real time, fixed at the first reading.
time_t shift(time_t realSeconds) {
  static const time_t amount = [realSeconds] {
    const char* start = std::getenv("DOORMAN_TEST_CLOCK_START");
    return start ? static_cast<time_t>(std::atoll(start)) - realSeconds : 0;
  }();
  return amount;
}

}  // namespace

extern "C" int clock_gettime(clockid_t clock, timespec* ts) {
  const int r = kernelClock(clock, ts);
  if (r == 0 && (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE)) {
    ts->tv_sec += shift(ts->tv_sec);
  }
  return r;
}
