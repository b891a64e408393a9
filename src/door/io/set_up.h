// Told once a run is set up: the drop file and the user file have been
// read and closed, the caller's line and the display file are open, and
// nothing of the screen has gone out yet. From here on the run only reads
// what is open, writes to the line, the screen and the log, waits, and
// puts the line back; the platform may give up everything else.
#pragma once

namespace doorman {

class SetUp {
 public:
  virtual ~SetUp() = default;
  // Called at most once per run, and never after a byte of the screen.
  virtual void finished() = 0;
};

}  // namespace doorman
