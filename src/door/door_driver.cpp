#include "door/door_driver.h"

#include <cmath>
#include <new>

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
  RunObserver* const observer = state.observer;
  if (settings.dropFile == DropFileKind::kUnknown) return;
  const bool door32 = settings.dropFile == DropFileKind::kDoor32;
  Directories dirs = splitDirectories(commandLine);
  if (dirs.systemDir.empty() || dirs.displayDir.empty()) return;
  state.localMode = false;
  state.systemDir = withTrailingBackslash(dirs.systemDir);
  state.displayDir = withTrailingBackslash(dirs.displayDir);

  if (observer) observer->directoriesTaken(state.systemDir, state.displayDir);

  if (door32) {
    // DOOR32.SYS carries the caller's names: the user file stays closed.
    Door32File file = readDoor32File(p.files, state.systemDir);
    file.drop.commPort = door32Port(file, settings);
    if (observer) observer->door32Read(file);
    state.drop = file.drop;
    state.user = file.user;
  } else {
    state.drop = readDropFile(p.files, state.systemDir, observer);
  }
  // The display file is chosen before the user file is read, so a missing
  // display file leaves the user file untouched.
  state.displayFileName =
      chooseDisplayFile(p.files, state.displayDir, state.drop, observer);
  if (state.displayFileName.empty()) return;
  if (!door32) {
    state.user = readUserRecord(p.files, state.systemDir,
                                state.drop.recordNumber, observer);
  }
  if (observer) observer->userTaken(state.user);

  if (state.drop.commPort > 0) {
    const LineRequest request{state.drop.commPort, state.drop.portSpeed,
                              state.drop.ctsFlow, state.drop.hostLine,
                              state.drop.linkSpeed};
    if (observer) observer->linkRequested(request);
    p.link.open(request);
    state.linkOpened = true;
    p.link.setCarrierWatch(kCarrierWatch);
  } else {
    state.localMode = true;
    if (observer) observer->localCaller();
  }
  p.screen.setNeeded(state.localMode);

  TextFileReader display(
      p.files.openRead(state.displayDir + state.displayFileName));
  const auto estimate =
      drainEstimate(display.byteLength(), state.drop.linkSpeed);
  if (observer) {
    observer->drainEstimated(display.byteLength(), state.drop.linkSpeed,
                             estimate);
  }
  // The estimate only serves the remote drain wait: a local run whose host
  // writes no speeds goes on without one, and so does a DOOR32.SYS run
  // whose host does not know the speed (0), whatever its comm type.
  const bool speedUnknown = door32 && state.drop.linkSpeed == 0;
  if (!estimate && !state.localMode && !speedUnknown) {
    throw Failure(
        "the connection speed gives no drain time (a speed of 0, or a time "
        "out of range)");
  }
  state.drainSeconds = estimate.value_or(0);

  // Everything the run will use is open; the screen starts now.
  if (p.setUp) p.setUp->finished();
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

// How the run ended, noted where the ending is caught, with the display
// line it ended on (0: none); the first ending noted is the one that counts.
void noteEnd(RunSummary& summary, RunEnding result, const char* reason,
             long line = 0) {
  if (summary.result != RunEnding::kEnd) return;
  summary.result = result;
  summary.reason = reason;
  summary.line = line;
}

}  // namespace

int runDoor(DoorIo& p, const Text& commandLine, const RunSettings& settings,
            RunObserver* observer) {
  RunState state;
  state.observer = observer;
  if (observer) {
    observer->settingsTaken(settings);
    observer->commandLineTaken(commandLine);
  }
  RunSummary summary;
  bool hostStopped = false;
  // Where the display stands when something ends the run early.
  auto atLine = [&] { return state.displayStarted ? state.linesRead : 0; };
  try {
    runSequence(state, p, commandLine, settings);
  } catch (const HostStop& stop) {
    hostStopped = true;
    noteEnd(summary, RunEnding::kStopped, stop.what(), atLine());
  } catch (const CarrierLost& lost) {
    noteEnd(summary, RunEnding::kCarrierLost, lost.what(), atLine());
  } catch (const InputEnded& ended) {
    noteEnd(summary, RunEnding::kInputEnded, ended.what(), atLine());
  } catch (const std::exception& failure) {
    // Every other failure ends the run as quietly.
    noteEnd(summary, RunEnding::kFailure,
            dynamic_cast<const std::bad_alloc*>(&failure) ? "out of memory"
                                                          : failure.what(),
            atLine());
  } catch (...) {
    noteEnd(summary, RunEnding::kFailure, "an unexpected error", atLine());
  }
  // The shutdown path. Files are closed by now.
  try {
    p.screen.flush();
  } catch (const HostStop& stop) {
    hostStopped = true;
    noteEnd(summary, RunEnding::kStopped, stop.what());
  } catch (...) {
    // Nobody is left to see the screen.
  }
  if (state.linkOpened && !hostStopped) {
    try {
      finishSending(p);
      summary.drainSeconds = state.drainSeconds;
      drainWait(state, p);
    } catch (const HostStop& stop) {
      // The host wants the door gone: stop waiting.
      noteEnd(summary, RunEnding::kStopped, stop.what());
    }
  }
  // Everything about the run is known now. The observer hears it before
  // the line closes: a host may kill the door the moment it does.
  if (observer) {
    summary.displayStarted = state.displayStarted;
    summary.linesShown = state.linesShown;
    summary.bytesSent = state.bytesSent;
    observer->runEnded(summary);
  }
  if (state.linkOpened) p.link.close();
  return 0;
}

}  // namespace doorman
