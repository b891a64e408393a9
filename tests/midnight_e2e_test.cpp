// Waits that span midnight end when the clock passes midnight, since the
// difference to the noted time then jumps to nearly a whole day. The real
// binary starts with its system time two seconds before midnight, through
// a preloaded clock (support/clock_shift.cpp).
#include <time.h>

#include <gtest/gtest.h>

#include "support/door_fixture.h"

namespace doorman::test {
namespace {

// 2026-12-22 23:59:58 UTC; the door runs with TZ=UTC.
constexpr const char* kTwoSecondsToMidnight = "1797983998";

double secondsNow() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

struct MidnightTest : ::testing::Test {
  DoorFixture door;
  PtyPair pty;
  void SetUp() override {
    door.users(userFile(25, "JOHN SMITH", "JS"));
  }
  // Runs the door remotely from two seconds before midnight; returns the
  // wall time the run took.
  double runRemote(RunResult& result) {
    RunOptions options;
    options.args = door.args;
    options.env = door.env();
    options.env.push_back("DOORMAN_COM1=" + pty.slavePath());
    options.env.push_back("LD_PRELOAD=" DOORMAN_CLOCK_SHIFT);
    options.env.push_back(std::string("DOORMAN_TEST_CLOCK_START=") +
                          kTwoSecondsToMidnight);
    // The clock comes in by LD_PRELOAD, ahead of a sanitizer runtime.
    options.env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    options.inputOpen = true;
    const double start = secondsNow();
    DoorProcess process(options);
    result = process.wait(60000);
    return secondsNow() - start;
  }
};

TEST_F(MidnightTest, APauseSpanningMidnightEndsAtMidnight) {
  door.drop(dropFile("25", "Y", "1", kFastSpeed, "0"));
  door.display("25.ans", "one@MORE@\r\ntwo\r\n");
  RunResult r;
  const double took = runRemote(r);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(pty.read(100, 200),
            "one \n\rPress any key to continue!\n\rtwo\n\r");
  EXPECT_LT(took, 15.0) << "the 30-second limit was not cut short";
}

TEST_F(MidnightTest, ADrainWaitSpanningMidnightEndsAtMidnight) {
  // 3,000 bytes at 1,200 bits per second: a drain wait of 26 seconds.
  door.drop(dropFile("25", "Y", "1", "1200", "0"));
  door.display("25.ans", std::string(2998, 'x') + "\r\n");
  RunResult r;
  const double took = runRemote(r);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(pty.read(3000, 200).size(), 3000u);
  EXPECT_LT(took, 15.0) << "the drain wait was not cut short";
}

}  // namespace
}  // namespace doorman::test
