/*
 * Runs runPausePrompt against a fake clock, link, keyboard and screen, so a thirty-second wait
 * takes no real time. The fixture starts as a watched remote line with a drain wait still owed,
 * and the local tests switch state.localMode on before the call. Remote runs are judged by the
 * bytes sent, the clock and the number of waits; local runs by the screen text and the keys left.
 * An ending other than a key or the time limit comes out as an exception, CarrierLost or
 * InputEnded.
 */
#include "door/pause_prompt.h"

#include <gtest/gtest.h>

#include "door/failure.h"
#include "support/fakes.h"

namespace doorman::test {
namespace {

struct PauseTest : ::testing::Test {
  FakeIo fake;
  RunState state;
  void SetUp() override {
    // The drain wait starts at 40, not 0, so that a test can tell whether the prompt cleared it
    // (remote) or left it alone (local).
    fake.link.watching = true;
    state.drainSeconds = 40;
  }
};

TEST_F(PauseTest, RemoteTimesOutAfterThirtySeconds) {
  const float start = fake.clock.now();
  runPausePrompt(state, fake.io);
  EXPECT_EQ(fake.link.sent, "Press any key to continue!\n\r");
  EXPECT_GE(fake.clock.now() - start, 30.0f);
  // The clock moves in whole ticks, so the pause may overshoot 30 s, but by less than one tick.
  EXPECT_LT(fake.clock.now() - start, 30.0f + FakeClock::kTick);
  EXPECT_LE(fake.link.waits, 31) << "it sleeps, not one tick at a time";
  EXPECT_EQ(state.drainSeconds, 0);
  EXPECT_EQ(fake.screen.out, "") << "the remote prompt is not shown locally";
}

TEST_F(PauseTest, RemoteWaitingByteEndsItAtOnceAndIsTakenOnce) {
  fake.link.incoming = {0, 'x'};  // a byte 0 is a key too
  runPausePrompt(state, fake.io);
  EXPECT_EQ(fake.link.waits, 0);
  // Two bytes were waiting and one pause takes one of them: the 'x' is left to end the second
  // call.
  EXPECT_EQ(fake.link.incoming.size(), 1u);
  EXPECT_EQ(state.drainSeconds, 0);
  runPausePrompt(state, fake.io);
  EXPECT_TRUE(fake.link.incoming.empty());
  const float start = fake.clock.now();
  runPausePrompt(state, fake.io);  // nothing carried over: waits again
  EXPECT_GE(fake.clock.now() - start, 30.0f);
}

TEST_F(PauseTest, RemoteByteArrivingMidwayEndsIt) {
  fake.link.arrivals[4] = 'k';  // some 15 s in: the waits rest 5 s each
  const float start = fake.clock.now();
  runPausePrompt(state, fake.io);
  // The byte comes during the fourth wait and no fifth follows, so a wait is cut short by input.
  EXPECT_EQ(fake.link.waits, 4);
  EXPECT_LT(fake.clock.now() - start, 30.0f);
  EXPECT_EQ(fake.link.sent, "Press any key to continue!\n\r");
}

TEST_F(PauseTest, RemotePauseSpanningMidnightEndsAtMidnight) {
  // Three ticks before the clock wraps to 0, a target 30 s ahead would lie past the end of the day
  // and never be reached. The pause has to notice the wrap instead.
  fake.clock.time = 86400.0f - 3 * FakeClock::kTick;
  runPausePrompt(state, fake.io);
  EXPECT_LT(fake.clock.now(), 1.0f);
  EXPECT_LE(fake.link.waits, 4);
}

TEST_F(PauseTest, RemoteCarrierLossEndsThePauseWithoutTheLineEnd) {
  // The carrier drops after ten characters, which is exactly "Press any " with its space.
  fake.link.hangUpAfter = 10;
  EXPECT_THROW(runPausePrompt(state, fake.io), CarrierLost);
  EXPECT_EQ(fake.link.sent, "Press any ");

  FakeIo later;
  later.link.watching = true;
  later.link.arrivals[5] = 'k';
  // The prompt without its line end is 26 characters, so the key at the fifth wait meets a dead
  // line: the "\n\r" is not sent and the loss is still reported.
  later.link.hangUpAfter = 26;  // drops once the prompt is out
  EXPECT_THROW(runPausePrompt(state, later.io), CarrierLost);
  EXPECT_EQ(later.link.sent, "Press any key to continue!");
}

TEST_F(PauseTest, RemoteFirstPassClearsTheDrainWaitBeforeItSleeps) {
  // The first poll only looks; the hang-up wakes the first sleep, in the
  // second poll, which finds the drain wait already gone.
  fake.link.hangUpInWait = 1;
  EXPECT_THROW(runPausePrompt(state, fake.io), CarrierLost);
  EXPECT_EQ(fake.link.waits, 1);
  EXPECT_EQ(state.drainSeconds, 0);
  EXPECT_EQ(fake.link.sent, "Press any key to continue!");
}

TEST_F(PauseTest, LocalWaitsForOneKeyWithoutLimit) {
  state.localMode = true;
  fake.keyboard.keys = 2;
  // The keyboard writes its "<key>" mark into the screen's own text, which proves the order:
  // prompt, key, then line end.
  fake.keyboard.screenLog = &fake.screen.out;
  runPausePrompt(state, fake.io);
  EXPECT_EQ(fake.screen.out, "Press any key to continue!<key>\n");
  EXPECT_EQ(fake.keyboard.keys, 1);
  EXPECT_EQ(fake.link.sent, "");
  EXPECT_EQ(state.drainSeconds, 40);
  EXPECT_GT(fake.screen.flushes, 0) << "the prompt is visible while waiting";
}

TEST_F(PauseTest, LocalInputEndingEndsTheRun) {
  state.localMode = true;
  // No keys were given, so the first read finds the input ended. The newline that follows a key is
  // not printed.
  EXPECT_THROW(runPausePrompt(state, fake.io), InputEnded);
  EXPECT_EQ(fake.screen.out, "Press any key to continue!");
}

}  // namespace
}  // namespace doorman::test
