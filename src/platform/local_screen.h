// The local screen on a file descriptor, normally standard output.
//
// On a terminal it shows the PC's text screen: each byte as its code page
// 437 glyph in UTF-8, in a text area min(80, columns) wide above a bottom row
// that is kept free (a scroll region), wrapping at the right edge itself.
// Only the console's control bytes act: 7 bell, 9 tab (stops every 8
// columns), 10 and 13 the start of the next row, 11 home, 12 clear, 28/29/
// 30/31 cursor right/left/up/down (clamped, never scrolling). Everything
// else, ESC included, shows as a glyph, so the data cannot drive the
// terminal. Anything else (a pipe, a file) gets the bytes as they are,
// except that each CR and each LF is written as CR LF.
//
// Output is buffered and written when the buffer fills, on flush(), at
// destruction and, on a terminal, at every new line, so the sysop watches
// each line as the caller gets it. A write error of a needed screen throws
// Failure from there; a screen that is not needed drops its output from
// then on instead.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "door/io/console.h"
#include "platform/stop_signal.h"

namespace doorman {

class LocalScreen : public Screen {
 public:
  // Does not take `fd` over. A terminal's size is read once, here.
  LocalScreen(int fd, const StopSignal& stop);
  // Writes what is left; on a terminal that was written to, also resets the
  // scroll region, autowrap and attributes and puts the cursor at the start
  // of the row below the output. Never throws.
  ~LocalScreen() override;
  LocalScreen(const LocalScreen&) = delete;
  LocalScreen& operator=(const LocalScreen&) = delete;

  void write(std::string_view bytes) override;
  void newLine() override;
  void writeLines(std::string_view lines) override;
  void flush() override;
  void setNeeded(bool needed) override;

 private:
  void writePlain(const char* data, const char* end);
  void writeTerminal(std::string_view bytes);
  // Terminal emulation; row_ and col_ count from 0 within the text area.
  void start();
  void show(std::string_view glyph);
  void tab();
  void nextRow();
  void moveTo(int row, int col);
  void clear();

  void put(std::string_view bytes) { append(bytes.data(), bytes.size()); }
  void append(const char* data, std::size_t size);
  // Writes the buffer out. `final` (the destructor) never throws and waits
  // a bounded time for a terminal that does not take output.
  void drain(bool final = false);
  void send(const char* data, std::size_t size, bool final);
  void waitWritable(bool final);

  const int fd_;
  const StopSignal& stop_;
  const bool terminal_;
  bool needed_ = true;
  bool broken_ = false;  // a write failed; nothing is written any more
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;

  int width_ = 80;     // columns of the text area
  int rows_ = 25;      // rows of the terminal
  int textRows_ = 24;  // rows of the text area (the scroll region)
  bool started_ = false;
  int row_ = 0;
  int col_ = 0;
  bool pendingWrap_ = false;  // the last column is filled; wrap on next glyph
  int lowestUsed_ = -1;       // lowest row holding output, -1 for none
};

}  // namespace doorman
