// The real clock's reading of the system time: the local time of day, in
// seconds since midnight, for times on both sides of January 2038.
#include "platform/pc_clock-posix.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace doorman {
namespace {

// The zone for one test, set in the environment as the door would find it.
class Zone {
 public:
  explicit Zone(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~Zone() {
    if (old_.empty()) {
      ::unsetenv("TZ");
    } else {
      ::setenv("TZ", old_.c_str(), 1);
    }
    ::tzset();
  }

 private:
  std::string old_;
};

TEST(PcClock, TimeOfDayIsRightPastJanuary2038) {
  const struct {
    const char* tz;
    long long epochSeconds;
    long nanoseconds;
    double want;
  } cases[] = {
      {"UTC", 2147483647, 0, 3 * 3600 + 14 * 60 + 7},  // 2038-01-19 03:14:07
      {"UTC", 2147483648, 0, 3 * 3600 + 14 * 60 + 8},  // one second later
      {"UTC", 2214131696, 250000000, 12 * 3600 + 34 * 60 + 56.25},  // 2040-02-29
      {"UTC", 4294967296, 0, 6 * 3600 + 28 * 60 + 16},  // 2106-02-07 06:28:16
      // Two hours east of UTC: 2040-02-29 14:34:56 there.
      {"UTC-2", 2214131696, 0, 14 * 3600 + 34 * 60 + 56},
  };
  for (const auto& c : cases) {
    Zone zone(c.tz);
    timespec now{};
    now.tv_sec = static_cast<time_t>(c.epochSeconds);
    now.tv_nsec = c.nanoseconds;
    EXPECT_DOUBLE_EQ(secondsSinceMidnight(now), c.want)
        << c.epochSeconds << " in " << c.tz;
  }
}

}  // namespace
}  // namespace doorman
