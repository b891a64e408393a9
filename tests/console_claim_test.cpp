// What the caller's line takes of the local console: a stdio line quiets
// the screen and the keyboard; a line of its own leaves a terminal keyboard
// alone, but one that is not a terminal gives no keys and never ends.
#include "platform/console_claim.h"

#include <gtest/gtest.h>

#include "door/failure.h"
#include "platform/stop_signal.h"
#include "support/fakes.h"

namespace doorman {
namespace {

using test::FakeKeyboard;
using test::FakeScreen;

TEST(ClaimedScreen, QuietOnlyWhileTheLineIsStandardIo) {
  for (const ConsoleClaim claim :
       {ConsoleClaim::kNone, ConsoleClaim::kStandardIo,
        ConsoleClaim::kBesideTheLine}) {
    FakeScreen inner;
    ClaimedScreen screen(inner, claim);
    screen.write("line");
    screen.newLine();
    screen.writeLines("run\r\n");
    screen.flush();
    screen.setNeeded(false);
    const bool quiet = claim == ConsoleClaim::kStandardIo;
    EXPECT_EQ(inner.out, quiet ? "" : "line\nrun\n");
    EXPECT_EQ(inner.flushes, quiet ? 0 : 1);
    EXPECT_FALSE(inner.needed);
  }
}

// Which claims leave the keys to the keyboard, for standard input on a
// pipe and on a terminal.
TEST(ClaimedKeyboard, KeysComeOnlyWhereTheyBelongToTheSysop) {
  const struct {
    ConsoleClaim claim;
    bool terminal;
    bool keys;
  } cases[] = {
      {ConsoleClaim::kNone, false, true},
      {ConsoleClaim::kNone, true, true},
      {ConsoleClaim::kStandardIo, false, false},
      {ConsoleClaim::kStandardIo, true, false},
      {ConsoleClaim::kBesideTheLine, false, false},
      {ConsoleClaim::kBesideTheLine, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.claim) * 2 + c.terminal);
    StopSignal stop;
    FakeKeyboard inner;  // no keys: its input has ended
    ClaimedKeyboard keyboard(inner, c.claim, c.terminal, stop);
    if (c.keys) {
      EXPECT_THROW(keyboard.waitForKey(), InputEnded);
    } else {
      stop.raise();  // only the host's stop ends the wait
      EXPECT_THROW(keyboard.waitForKey(), HostStop);
    }
  }
}

}  // namespace
}  // namespace doorman
