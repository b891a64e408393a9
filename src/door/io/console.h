// The local console as the door sees it: a screen that shows bytes as the
// PC's glyphs, and a keyboard that yields one key at a time.
#pragma once

#include <string_view>

#include "door/io/plain_lines.h"

namespace doorman {

class Screen {
 public:
  virtual ~Screen() = default;
  // Shows the bytes, each as its character; only the console's control
  // bytes act. No new line follows.
  virtual void write(std::string_view bytes) = 0;
  // Moves to the start of the next row.
  virtual void newLine() = 0;
  // Shows a run of plain lines, each as write(line) and newLine() would; a
  // screen may do it at once.
  virtual void writeLines(std::string_view lines) {
    forEachPlainLine(lines, [this](std::string_view line) {
      write(line);
      newLine();
    });
  }
  // Makes everything written so far visible; called before the door waits.
  virtual void flush() = 0;
  // Whether anyone depends on this screen. A needed screen (a local run)
  // that can no longer be written throws Failure; one that is not needed (a
  // remote run, where the caller still gets the display) goes quiet.
  virtual void setNeeded(bool needed) = 0;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Waits without limit for one key and takes it; keys typed earlier are
  // taken first, in order. Throws InputEnded when the input has ended.
  virtual void waitForKey() = 0;
};

}  // namespace doorman
