#include "platform/local_screen-win32.h"

#include <algorithm>
#include <climits>

#include "door/failure.h"
#include "platform/cp437.h"

namespace doorman {

namespace {

// The largest WriteFile the plain screen asks for at once.
constexpr std::size_t kLargestWrite = 1 << 20;

constexpr DWORD kUnprocessed = ENABLE_PROCESSED_OUTPUT |
                               ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                               ENABLE_WRAP_AT_EOL_OUTPUT;

int windowRows(const CONSOLE_SCREEN_BUFFER_INFO& info) {
  return info.srWindow.Bottom - info.srWindow.Top + 1;
}

}  // namespace

LocalScreen::Found LocalScreen::look(HANDLE handle) {
  Found found;
  DWORD mode = 0;
  found.console = handle != nullptr && handle != INVALID_HANDLE_VALUE &&
                  ::GetConsoleMode(handle, &mode) &&
                  ::GetConsoleScreenBufferInfo(handle, &found.info) &&
                  found.info.dwSize.X > 0 && windowRows(found.info) > 0;
  return found;
}

LocalScreen::LocalScreen(HANDLE handle, const StopSignal& stop)
    : handle_(handle),
      stop_(stop),
      found_(look(handle)),
      console_(found_.console),
      out_(*this),
      area_(console_ ? TextArea::widthFor(found_.info.dwSize.X) : 80,
            console_ ? TextArea::textRowsFor(windowRows(found_.info)) : 24) {}

LocalScreen::~LocalScreen() {
  try {
    if (!console_) {
      out_.drain(true);
      return;
    }
    if (!started_) return;
    drawCells(true);
    if (!broken_) {
      const int below = std::min(area_.rowBelow(), windowRows(found_.info) - 1);
      ::SetConsoleCursorPosition(
          handle_,
          COORD{0, static_cast<SHORT>(found_.info.srWindow.Top + below)});
    }
    if (restoreMode_) ::SetConsoleMode(handle_, savedMode_);
  } catch (...) {
    // Nothing may leave a destructor (the final writes do not throw; this
    // is for running out of memory).
  }
}

bool LocalScreen::quiet() const {
  return console_ ? broken_ && !out_.needed() : out_.quiet();
}

void LocalScreen::write(std::string_view bytes) {
  if (quiet()) return;
  if (console_) {
    start();
    area_.write(bytes, *this);
  } else {
    out_.putPlain(bytes);
  }
}

void LocalScreen::newLine() {
  if (quiet()) return;
  if (console_) {
    start();
    area_.newLine(*this);
    drawCells(false);
  } else {
    out_.put("\r\n");
  }
}

void LocalScreen::writeLines(std::string_view lines) {
  if (quiet()) return;
  if (console_) {
    Screen::writeLines(lines);
  } else {
    // Each line and its CR LF, as write and newLine would put them.
    out_.put(lines);
  }
}

void LocalScreen::flush() {
  if (console_) {
    if (started_) drawCells(false);
  } else {
    out_.drain();
  }
}

void LocalScreen::setNeeded(bool needed) { out_.setNeeded(needed); }

void LocalScreen::start() {
  if (started_) return;
  started_ = true;
  if (::GetConsoleMode(handle_, &savedMode_)) {
    restoreMode_ = ::SetConsoleMode(handle_, savedMode_ & ~kUnprocessed) != 0;
  }
  cells_.assign(static_cast<std::size_t>(area_.width() * area_.textRows()),
                blankCell());
  // The whole window, the free row and the columns beside the area too.
  const DWORD count =
      static_cast<DWORD>(found_.info.dwSize.X) *
      static_cast<DWORD>(windowRows(found_.info));
  const COORD origin{0, found_.info.srWindow.Top};
  DWORD done = 0;
  if (!::FillConsoleOutputCharacterW(handle_, L' ', count, origin, &done) ||
      !::FillConsoleOutputAttribute(handle_, found_.info.wAttributes, count,
                                    origin, &done)) {
    broken_ = true;
  }
  ::SetConsoleCursorPosition(handle_, origin);
}

void LocalScreen::drawCells(bool final) {
  // A run that never waits (a local run with no pause) still hears the
  // host's stop here.
  if (!final) stop_.check();
  if (!broken_ && dirtyFirst_ <= dirtyLast_) {
    const auto width = static_cast<SHORT>(area_.width());
    const SHORT top = found_.info.srWindow.Top;
    SMALL_RECT region{0, static_cast<SHORT>(top + dirtyFirst_),
                      static_cast<SHORT>(width - 1),
                      static_cast<SHORT>(top + dirtyLast_)};
    const COORD size{width, static_cast<SHORT>(dirtyLast_ - dirtyFirst_ + 1)};
    const CHAR_INFO* first =
        cells_.data() + static_cast<std::size_t>(dirtyFirst_) * width;
    if (!::WriteConsoleOutputW(handle_, first, size, COORD{0, 0}, &region)) {
      broken_ = true;
    }
    dirtyFirst_ = 0;
    dirtyLast_ = -1;
  }
  if (!broken_) {
    ::SetConsoleCursorPosition(
        handle_, COORD{static_cast<SHORT>(area_.col()),
                       static_cast<SHORT>(found_.info.srWindow.Top +
                                          area_.row())});
  }
  if (broken_ && out_.needed() && !final) {
    throw Failure("the local screen cannot be written");
  }
}

CHAR_INFO LocalScreen::blankCell() const {
  CHAR_INFO blank;
  blank.Char.UnicodeChar = L' ';
  blank.Attributes = found_.info.wAttributes;
  return blank;
}

void LocalScreen::dirty(int firstRow, int lastRow) {
  dirtyFirst_ = std::min(dirtyFirst_ > dirtyLast_ ? INT_MAX : dirtyFirst_,
                         firstRow);
  dirtyLast_ = std::max(dirtyLast_, lastRow);
}

void LocalScreen::glyph(unsigned char byte, int row, int col) {
  CHAR_INFO& cell =
      cells_[static_cast<std::size_t>(row * area_.width() + col)];
  cell.Char.UnicodeChar = static_cast<WCHAR>(cp437CodePoint(byte));
  cell.Attributes = found_.info.wAttributes;
  dirty(row, row);
}

void LocalScreen::blanks(int row, int col, int count) {
  const auto first = cells_.begin() + row * area_.width() + col;
  std::fill(first, first + count, blankCell());
  dirty(row, row);
}

void LocalScreen::bell() {
  if (broken_) return;
  // The console rings for BEL only while it processes output; the cells
  // drawn so far show first.
  drawCells(false);
  DWORD written = 0;
  ::SetConsoleMode(handle_, (savedMode_ & ~kUnprocessed) |
                                ENABLE_PROCESSED_OUTPUT);
  ::WriteConsoleW(handle_, L"\a", 1, &written, nullptr);
  ::SetConsoleMode(handle_, savedMode_ & ~kUnprocessed);
}

void LocalScreen::nextRow(bool scrolled) {
  if (!scrolled) return;
  const auto width = static_cast<std::size_t>(area_.width());
  std::move(cells_.begin() + static_cast<std::ptrdiff_t>(width), cells_.end(),
            cells_.begin());
  std::fill(cells_.end() - static_cast<std::ptrdiff_t>(width), cells_.end(),
            blankCell());
  dirty(0, area_.textRows() - 1);
}

// The cursor goes where the area's is whenever the cells are drawn.
void LocalScreen::moveTo(int, int) {}

void LocalScreen::clear() {
  std::fill(cells_.begin(), cells_.end(), blankCell());
  dirty(0, area_.textRows() - 1);
}

void LocalScreen::checkStop() { stop_.check(); }

std::size_t LocalScreen::writeSome(const char* data, std::size_t size, bool) {
  DWORD written = 0;
  const auto ask = static_cast<DWORD>(std::min(size, kLargestWrite));
  if (!::WriteFile(handle_, data, ask, &written, nullptr)) return 0;
  return written;
}

}  // namespace doorman
