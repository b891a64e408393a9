// Holds the display at "Press any key to continue!" until a key comes. A
// remote caller has 30 seconds and any received byte ends the wait; the
// remote pause also clears the drain wait. A local user has no time limit.
#pragma once

#include "door/io/door_io.h"
#include "door/run_state.h"

namespace doorman {

inline constexpr char kPausePrompt[] = "Press any key to continue!";

void runPausePrompt(RunState& state, DoorIo& io);

}  // namespace doorman
