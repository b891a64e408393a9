#include "door/display_loop.h"

#include "door/pause_prompt.h"
#include "door/run_observer.h"
#include "macro/line_expander.h"

namespace doorman {

void runDisplayLoop(RunState& state, DoorIo& p, TextFileReader& display) {
  RunObserver* const observer = state.observer;
  // Both kept from line to line with their storage: a screen of short
  // lines would otherwise cost an allocation or two a line.
  Text line;
  Text expanded;
  state.displayStarted = true;
  while (!display.atEnd()) {
    ++state.linesRead;
    display.readLineInto(line);
    if (observer) observer->displayLine(state.linesRead, line);
    if (line.find('@') != Text::npos) {
      expandLineInto(line, state.user, state.drop.ansi,
                     state.pauseRequested, expanded, observer);
      line.swap(expanded);
    }
    p.screen.write(line);
    p.screen.newLine();
    if (!state.localMode) {
      line += "\n\r";
      p.link.send(line);
      state.bytesSent += line.size();
    }
    ++state.linesShown;
    if (state.pauseRequested) {
      runPausePrompt(state, p);
      state.pauseRequested = false;
    }
  }
}

}  // namespace doorman
