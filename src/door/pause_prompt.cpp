#include "door/pause_prompt.h"

#include <cmath>

namespace doorman {

namespace {

constexpr float kRemoteLimitSeconds = 30.0f;

void remotePause(RunState& state, DoorIo& p) {
  p.link.send(kPausePrompt);
  state.bytesSent += sizeof kPausePrompt - 1;
  bool keyTaken = false;
  bool firstPass = true;
  const float noted = p.clock.now();
  for (;;) {
    if (keyTaken) break;
    if (std::fabs(p.clock.now() - noted) >= kRemoteLimitSeconds) break;
    // The first pass only looks, so the drain wait is gone right after the
    // prompt and a caller who hangs up from then on costs none. Later
    // passes sleep on the link until a byte arrives or the limit can have
    // come.
    const int waitMs =
        firstPass ? 0 : p.clock.msUntil(noted + kRemoteLimitSeconds);
    firstPass = false;
    if (p.link.poll(waitMs)) {
      p.link.readByte();
      keyTaken = true;
    }
    state.drainSeconds = 0;
  }
  p.link.send("\n\r");
  state.bytesSent += 2;
}

void localPause(DoorIo& p) {
  p.screen.write(kPausePrompt);
  p.screen.flush();  // the prompt is up while the door waits
  p.keyboard.waitForKey();
  p.screen.newLine();
}

}  // namespace

void runPausePrompt(RunState& state, DoorIo& io) {
  io.screen.flush();  // everything shown so far is up during the wait
  if (state.localMode) {
    localPause(io);
  } else {
    remotePause(state, io);
  }
}

}  // namespace doorman
