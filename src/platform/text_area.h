// Where each byte goes on the PC's text screen, as every system's local
// screen keeps it: a text area min(80, columns) wide above a bottom row
// that is kept free. Only the console's control bytes act: 7 bell, 9 tab
// (stops every 8 columns), 10 and 13 the start of the next row, 11 home,
// 12 clear, 28/29/30/31 cursor right/left/up/down (clamped to the area,
// never scrolling). Every other byte, ESC included, is a glyph. A glyph
// or tab that fills the last column leaves the cursor there; the next
// glyph or tab starts the next row first, and a row end right after it
// only takes up that wrap. A new row below the last scrolls the area up.
//
// The area only decides; it tells the system's Output what to draw, in
// order, and the system draws it (escape sequences on a terminal, cells
// in a console's buffer).
#pragma once

#include <string_view>

namespace doorman {

class TextArea {
 public:
  // What a system's screen does with the area's decisions. Rows and
  // columns count from 0 within the area.
  class Output {
   public:
    // The glyph of `byte` at (row, col); the cursor is after it.
    virtual void glyph(unsigned char byte, int row, int col) = 0;
    // `count` blanks from (row, col) on, as a tab draws them.
    virtual void blanks(int row, int col, int count) = 0;
    virtual void bell() = 0;
    // The cursor goes to the start of the next row; `scrolled`: the area
    // moved up a row to make it, the new last row blank.
    virtual void nextRow(bool scrolled) = 0;
    // The cursor moves to (row, col), by a control byte.
    virtual void moveTo(int row, int col) = 0;
    // Every cell of the area blank, the cursor at (0, 0).
    virtual void clear() = 0;

   protected:
    ~Output() = default;
  };

  // The area on a screen of `columns` and `rows`: min(80, columns) wide,
  // every row but the bottom one high (all of them on a screen of fewer
  // than 3 rows, too small to spare one).
  static int widthFor(int columns);
  static int textRowsFor(int rows);

  TextArea(int width, int textRows) : width_(width), textRows_(textRows) {}

  // Shows the bytes (see above).
  void write(std::string_view bytes, Output& out);
  // Moves to the start of the next row.
  void newLine(Output& out);

  int width() const { return width_; }
  int textRows() const { return textRows_; }
  int row() const { return row_; }
  int col() const { return col_; }
  // The first row below everything drawn and below the cursor's row once
  // something stands on it: where the system's own output goes on after
  // the door (past the area's last row when it is full).
  int rowBelow() const;

 private:
  void show(unsigned char byte, Output& out);
  void tab(Output& out);
  void nextRow(Output& out);
  void moveTo(int row, int col, Output& out);
  void clear(Output& out);

  const int width_;
  const int textRows_;
  int row_ = 0;
  int col_ = 0;
  bool pendingWrap_ = false;  // the last column is filled; wrap on next glyph
  int lowestUsed_ = -1;       // lowest row holding output, -1 for none
};

}  // namespace doorman
