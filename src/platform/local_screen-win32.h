// The local screen on Windows, on a handle, normally standard output.
//
// On a console it shows the PC's text screen in the console's buffer: each
// byte as its code page 437 glyph, one UTF-16 cell a byte (so no byte is
// ever a control character to the console, ESC included), in the text
// area of platform/text_area.h at the top of the console's window,
// min(80, buffer columns) wide, above the window's bottom row, which is
// kept free. The cells are written with WriteConsoleOutputW in the
// console's colours as they were, the cursor is put where the area's is,
// and a bell is the console's own (BEL written with output processing on
// for that moment). At the first output the window is cleared and the
// output mode is set without processing, virtual terminal sequences and
// wrapping; the destructor puts the mode back and the cursor at the start
// of the row below the output.
//
// Anything else (a pipe, a file) gets the bytes as they are, except that
// each CR and each LF is written as CR LF (WriteFile). A handle that is
// missing or closed fails its first write (platform/screen_bytes.h: a
// needed screen throws Failure, one that is not needed goes quiet).
//
// On a console the cells are drawn at every new line (the sysop watches
// each line as the caller gets it), on flush() and at the end; bytes for a
// file or pipe are buffered as on Linux.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string_view>
#include <vector>

#include "door/io/console.h"
#include "platform/screen_bytes.h"
#include "platform/stop_signal-win32.h"
#include "platform/text_area.h"

namespace doorman {

class LocalScreen : public Screen,
                    private ScreenBytes::Target,
                    private TextArea::Output {
 public:
  // Does not take `handle` over. A console's size is read once, here.
  LocalScreen(HANDLE handle, const StopSignal& stop);
  // Writes what is left and, on a console that was written to, puts the
  // cursor and the output mode back. Never throws.
  ~LocalScreen() override;
  LocalScreen(const LocalScreen&) = delete;
  LocalScreen& operator=(const LocalScreen&) = delete;

  void write(std::string_view bytes) override;
  void newLine() override;
  void writeLines(std::string_view lines) override;
  void flush() override;
  void setNeeded(bool needed) override;

  bool console() const { return console_; }

 private:
  // The console's buffer as found, when the handle is one.
  struct Found {
    bool console = false;
    CONSOLE_SCREEN_BUFFER_INFO info{};
  };
  static Found look(HANDLE handle);
  bool quiet() const;

  // Sets the console up for the text area at the first output.
  void start();
  // Writes the cells that changed and puts the cursor; `final` never
  // throws.
  void drawCells(bool final);
  void dirty(int firstRow, int lastRow);
  CHAR_INFO blankCell() const;

  void glyph(unsigned char byte, int row, int col) override;
  void blanks(int row, int col, int count) override;
  void bell() override;
  void nextRow(bool scrolled) override;
  void moveTo(int row, int col) override;
  void clear() override;

  void checkStop() override;
  std::size_t writeSome(const char* data, std::size_t size,
                        bool final) override;

  const HANDLE handle_;
  const StopSignal& stop_;
  const Found found_;
  const bool console_;
  ScreenBytes out_;  // for a handle that is no console
  TextArea area_;
  // The console's side.
  bool started_ = false;
  bool broken_ = false;  // a console write failed; nothing is written any more
  DWORD savedMode_ = 0;
  bool restoreMode_ = false;
  std::vector<CHAR_INFO> cells_;  // the text area, row by row
  int dirtyFirst_ = 0;            // rows to write, none when first > last
  int dirtyLast_ = -1;
};

}  // namespace doorman
