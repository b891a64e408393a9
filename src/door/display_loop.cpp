#include "door/display_loop.h"

#include "door/pause_prompt.h"
#include "door/run_observer.h"
#include "macro/line_expander.h"

namespace doorman {

void runDisplayLoop(RunState& state, DoorIo& p, TextFileReader& display) {
  RunObserver* const observer = state.observer;
  // Lines without an "@" need no expansion and never pause: as long as no
  // observer looks at each line and the caller's line is not paced, runs of
  // them go out whole, which spares a large screen most of its per-line
  // cost.
  const bool byRuns = (observer == nullptr || !observer->watchesLines()) &&
                      (state.localMode || p.link.takesRuns());
  // Both kept from line to line with their storage: a screen of short
  // lines would otherwise cost an allocation or two a line.
  Text line;
  Text expanded;
  state.displayStarted = true;
  while (!display.atEnd()) {
    if (byRuns) {
      const TextFileReader::PlainLines run = display.readPlainLines('@');
      if (run.count > 0) {
        state.linesRead += run.count;
        p.screen.writeLines(run.bytes);
        if (!state.localMode) {
          p.link.sendLines(run.bytes);
          state.bytesSent += run.bytes.size();
        }
        state.linesShown += run.count;
        continue;
      }
    }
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
