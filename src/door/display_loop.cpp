#include "door/display_loop.h"

#include "door/pause_prompt.h"
#include "macro/line_expander.h"

namespace doorman {

void runDisplayLoop(RunState& state, Platform& p, TextFileReader& display) {
  while (!display.atEnd()) {
    Text line = display.readLine();
    if (line.find('@') != Text::npos) {
      line = expandLine(line, state.user, state.drop.ansi != 0,
                        state.pauseRequested);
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
