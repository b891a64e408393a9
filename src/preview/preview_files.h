// What doorman-preview writes for one caller's screen: the picture (or one
// a page) and, when asked, the bytes; or, for a screen that shows nothing,
// only the reason.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "preview/preview_options.h"

namespace doorman::preview {

// The screen that the door would send this caller.
struct CallerScreen {
  bool shown = false;                  // false: the door would show nothing
  std::string reason;                  // why not, when nothing is shown
  std::string bytes;                   // all that the caller would receive
  std::vector<std::size_t> pauseEnds;  // where each pause's bytes end
};

// Writes the files that `options` ask for and returns the exit status: 0
// when all were written, 1 when nothing is shown (no file is written, the
// reason goes to `err`) or a file cannot be written (said on `err`).
int writePreview(const PreviewOptions& options, const CallerScreen& screen,
                 std::ostream& err);

}  // namespace doorman::preview
