#include "door/door_driver.h"

#include <cmath>

#include "door/command_line.h"
#include "door/display_choice.h"
#include "door/display_loop.h"
#include "door/door32_file.h"
#include "door/drain_estimate.h"
#include "door/failure.h"
#include "door/text_file_reader.h"

namespace doorman {

namespace {

constexpr int kCarrierWatch = 2;

// The run up to the end of the display file. Files opened here close as
// the stack unwinds, before the shutdown path goes on.
void runSequence(RunState& state, DoorIo& p, const Text& commandLine,
                 const RunSettings& settings) {
  if (settings.dropFile == DropFileKind::kUnknown) return;
  const bool door32 = settings.dropFile == DropFileKind::kDoor32;
  Directories dirs = splitDirectories(commandLine);
  if (dirs.systemDir.empty() || dirs.displayDir.empty()) return;
  state.localMode = false;
  state.systemDir = withTrailingBackslash(dirs.systemDir);
  state.displayDir = withTrailingBackslash(dirs.displayDir);

  if (door32) {
    // DOOR32.SYS carries the caller's names: the user file stays closed.
    Door32File file = readDoor32File(p.files, state.systemDir);
    state.drop = file.drop;
    state.user = file.user;
  } else {
    state.drop = readDropFile(p.files, state.systemDir);
  }
  // The display file is chosen before the user file is read, so a missing
  // display file leaves the user file untouched.
  state.displayFileName =
      chooseDisplayFile(p.files, state.displayDir, state.drop);
  if (state.displayFileName.empty()) return;
  if (!door32) {
    state.user =
        readUserRecord(p.files, state.systemDir, state.drop.recordNumber);
  }

  if (state.drop.commPort > 0) {
    p.link.open({state.drop.commPort, state.drop.portSpeed,
                 state.drop.ctsFlow, state.drop.hostLine});
    state.linkOpened = true;
    p.link.setCarrierWatch(kCarrierWatch);
  } else {
    state.localMode = true;
  }
  p.screen.setNeeded(state.localMode);

  TextFileReader display(
      p.files.openRead(state.displayDir + state.displayFileName));
  const auto estimate =
      drainEstimate(display.byteLength(), state.drop.linkSpeed);
  // The estimate only serves the remote drain wait: a local run whose host
  // writes no speeds goes on without one, and so does a DOOR32.SYS run
  // whose host does not know the speed (0).
  const bool speedUnknown = door32 && state.drop.linkSpeed == 0;
  if (!estimate && !state.localMode && !speedUnknown) {
    throw Failure("drain estimate failed");
  }
  state.drainSeconds = estimate.value_or(0);

  runDisplayLoop(state, p, display);
}

// What the link still holds of earlier sends goes out before the wait; a
// carrier already gone just drops it.
void finishSending(DoorIo& p) {
  try {
    p.link.flush();
  } catch (const CarrierLost&) {
  }
}

void drainWait(RunState& state, DoorIo& p) {
  const float noted = p.clock.now();
  const float until = noted + state.drainSeconds;
  while (std::fabs(p.clock.now() - noted) < state.drainSeconds) {
    p.clock.rest(until);
  }
}

}  // namespace

int runDoor(DoorIo& p, const Text& commandLine, const RunSettings& settings) {
  RunState state;
  bool hostStopped = false;
  try {
    runSequence(state, p, commandLine, settings);
  } catch (const HostStop&) {
    hostStopped = true;
  } catch (...) {
    // Every other failure, carrier loss and the end of keyboard input alike:
    // the run ends quietly.
  }
  // The shutdown path. Files are closed by now.
  try {
    p.screen.flush();
  } catch (const HostStop&) {
    hostStopped = true;
  } catch (...) {
    // Nobody is left to see the screen.
  }
  if (state.linkOpened) {
    if (!hostStopped) {
      try {
        finishSending(p);
        drainWait(state, p);
      } catch (const HostStop&) {
        // The host wants the door gone: stop waiting.
      }
    }
    p.link.close();
  }
  return 0;
}

}  // namespace doorman
