#include "platform/text_area.h"

#include <algorithm>

namespace doorman {

namespace {

constexpr int kTextWidth = 80;
constexpr int kTabWidth = 8;

}  // namespace

int TextArea::widthFor(int columns) { return std::min(kTextWidth, columns); }

int TextArea::textRowsFor(int rows) { return rows >= 3 ? rows - 1 : rows; }

void TextArea::write(std::string_view bytes, Output& out) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    switch (byte) {
      case 7:
        out.bell();
        break;
      case 9:
        tab(out);
        break;
      case 10:
      case 13:
        nextRow(out);
        break;
      case 11:
        moveTo(0, 0, out);
        break;
      case 12:
        clear(out);
        break;
      case 28:
        moveTo(row_, col_ + 1, out);
        break;
      case 29:
        moveTo(row_, col_ - 1, out);
        break;
      case 30:
        moveTo(row_ - 1, col_, out);
        break;
      case 31:
        moveTo(row_ + 1, col_, out);
        break;
      default:
        show(byte, out);
        break;
    }
  }
}

void TextArea::newLine(Output& out) { nextRow(out); }

int TextArea::rowBelow() const {
  return std::max(lowestUsed_ + 1,
                  col_ > 0 || pendingWrap_ ? row_ + 1 : row_);
}

void TextArea::show(unsigned char byte, Output& out) {
  if (pendingWrap_) nextRow(out);
  out.glyph(byte, row_, col_);
  lowestUsed_ = std::max(lowestUsed_, row_);
  if (++col_ == width_) {
    col_ = width_ - 1;
    pendingWrap_ = true;
  }
}

void TextArea::tab(Output& out) {
  if (pendingWrap_) nextRow(out);
  const int stop = std::min((col_ / kTabWidth + 1) * kTabWidth, width_);
  out.blanks(row_, col_, stop - col_);
  lowestUsed_ = std::max(lowestUsed_, row_);
  col_ = stop;
  if (col_ == width_) {
    col_ = width_ - 1;
    pendingWrap_ = true;
  }
}

void TextArea::nextRow(Output& out) {
  // Right after a full row this only takes up the wrap that was put off.
  pendingWrap_ = false;
  col_ = 0;
  const bool scrolled = row_ + 1 >= textRows_;
  if (!scrolled) {
    ++row_;
  } else if (lowestUsed_ >= 0) {
    --lowestUsed_;  // the text area scrolled up
  }
  out.nextRow(scrolled);
}

void TextArea::moveTo(int row, int col, Output& out) {
  row_ = std::clamp(row, 0, textRows_ - 1);
  col_ = std::clamp(col, 0, width_ - 1);
  pendingWrap_ = false;
  out.moveTo(row_, col_);
}

void TextArea::clear(Output& out) {
  row_ = 0;
  col_ = 0;
  pendingWrap_ = false;
  lowestUsed_ = -1;
  out.clear();
}

}  // namespace doorman
