// A clock for end-to-end tests, preloaded into the real binary: the system
// time (CLOCK_REALTIME) starts at DOORMAN_TEST_CLOCK_START, seconds since
// the epoch, at the program's first reading, and runs on at its real pace.
// Other clocks are left alone. Built with the program's own flags, so on a
// 32-bit target with a 64-bit time_t it stands in for the call that the
// program makes (__clock_gettime64).
#include <dlfcn.h>
#include <time.h>

#include <cstdlib>

namespace {

using ClockGettime = int (*)(clockid_t, timespec*);

#ifdef __USE_TIME_BITS64
constexpr const char* kRealName = "__clock_gettime64";
#else
constexpr const char* kRealName = "clock_gettime";
#endif

ClockGettime real() {
  static const auto call =
      reinterpret_cast<ClockGettime>(::dlsym(RTLD_NEXT, kRealName));
  return call;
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
  const int r = real()(clock, ts);
  if (r == 0 && (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE)) {
    ts->tv_sec += shift(ts->tv_sec);
  }
  return r;
}
