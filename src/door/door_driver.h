// The door's top level: one run for one caller, from the command line to
// the end. Every run, whatever happens on the way, ends through the single
// shutdown path: files closed, the drain wait when the link was opened, the
// link closed. The driver shows and sends nothing of its own.
#pragma once

#include "door/io/door_io.h"
#include "door/run_observer.h"
#include "door/run_settings.h"
#include "door/run_state.h"
#include "door/text.h"

namespace doorman {

// Runs the door on `commandLine` (as commandLineText gives it) with the
// host's `settings` and returns the exit status, which is always 0. An
// observer is told each step, and last how the run ended: in the shutdown
// path, after the drain wait and before the link is closed.
int runDoor(DoorIo& io, const Text& commandLine,
            const RunSettings& settings = {},
            RunObserver* observer = nullptr);

}  // namespace doorman
