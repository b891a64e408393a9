// Shows the display file line by line: each line with an "@" is expanded,
// written to the local screen with a new line, sent to a remote caller
// followed by LF and CR, and followed by the pause prompt when it asked for
// one. Returns at the end of the file; failures and carrier loss throw.
#pragma once

#include "door/io/door_io.h"
#include "door/run_state.h"
#include "door/text_file_reader.h"

namespace doorman {

void runDisplayLoop(RunState& state, DoorIo& io,
                    TextFileReader& display);

}  // namespace doorman
