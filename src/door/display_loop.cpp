#include "door/display_loop.h"

#include "door/pause_prompt.h"
#include "macro/line_expander.h"

namespace doorman {

void runDisplayLoop(RunState& state, DoorIo& p, TextFileReader& display) {
  Text expanded;  // kept from line to line, with its storage
  while (!display.atEnd()) {
    Text line = display.readLine();
    if (line.find('@') != Text::npos) {
      expandLineInto(line, state.user, state.drop.ansi,
                     state.pauseRequested, expanded);
      line.swap(expanded);
    }
    p.screen.write(line);
    p.screen.newLine();
    if (!state.localMode) {
      line += "\n\r";
      p.link.send(line);
    }
    if (state.pauseRequested) {
      runPausePrompt(state, p);
      state.pauseRequested = false;
    }
  }
}

}  // namespace doorman
