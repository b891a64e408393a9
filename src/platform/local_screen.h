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
#include <string_view>

#include "door/io/console.h"
#include "platform/screen_bytes.h"
#include "platform/stop_signal.h"
#include "platform/text_area.h"

namespace doorman {

class LocalScreen : public Screen,
                    private ScreenBytes::Target,
                    private TextArea::Output {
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
  struct Size {
    int columns = 80;
    int rows = 25;
  };
  static Size terminalSize(int fd, bool terminal);

  // Sets the terminal up for the text area at the first output.
  void start();
  // The text area's decisions as the terminal's bytes.
  void glyph(unsigned char byte, int row, int col) override;
  void blanks(int row, int col, int count) override;
  void bell() override;
  void nextRow(bool scrolled) override;
  void moveTo(int row, int col) override;
  void clear() override;

  void checkStop() override;
  std::size_t writeSome(const char* data, std::size_t size,
                        bool final) override;
  // Waits until the descriptor takes output; false when a final write
  // should give up.
  bool waitWritable(bool final);

  const int fd_;
  const StopSignal& stop_;
  const bool terminal_;
  ScreenBytes out_;
  const Size size_;
  TextArea area_;
  bool started_ = false;
};

}  // namespace doorman
