#include "platform/local_screen.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>

#include "door/failure.h"
#include "platform/cp437.h"

namespace doorman {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr int kTextWidth = 80;
constexpr int kDefaultRows = 25;
constexpr int kTabWidth = 8;
// How long the destructor waits for a terminal that takes no output.
constexpr int kFinalWaitMs = 1000;

// Where `c` is next in [p, end), or end.
const char* findByte(const char* p, const char* end, char c) {
  const void* hit = std::memchr(p, c, static_cast<std::size_t>(end - p));
  return hit ? static_cast<const char*>(hit) : end;
}

void appendNumber(std::string& out, int n) {
  char digits[12];
  const std::to_chars_result result =
      std::to_chars(digits, digits + sizeof digits, n);
  out.append(digits, result.ptr);
}

// Appends ESC [ {a} ; {b} {final}.
void appendCsi(std::string& out, int a, int b, char final) {
  out += "\x1b[";
  appendNumber(out, a);
  out += ';';
  appendNumber(out, b);
  out += final;
}

}  // namespace

LocalScreen::LocalScreen(int fd, const StopSignal& stop)
    : fd_(fd),
      stop_(stop),
      terminal_(::isatty(fd) == 1),
      buffer_(new char[kBufferSize]) {
  if (!terminal_) return;
  winsize size{};
  int columns = kTextWidth;
  int rows = kDefaultRows;
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0) {
    if (size.ws_col > 0) columns = size.ws_col;
    if (size.ws_row > 0) rows = size.ws_row;
  }
  width_ = std::min(kTextWidth, columns);
  rows_ = rows;
  // A terminal too small for a text area and a free row gets no region.
  textRows_ = rows >= 3 ? rows - 1 : rows;
}

LocalScreen::~LocalScreen() {
  try {
    drain(true);
    if (terminal_ && started_ && !broken_) {
      // ESC [ r resets the region (and homes), so the cursor goes last.
      std::string reset = "\x1b[r\x1b[?7h\x1b[0m";
      int below =
          std::max(lowestUsed_ + 1, col_ > 0 || pendingWrap_ ? row_ + 1 : row_);
      below = std::min(below, rows_ - 1);
      appendCsi(reset, below + 1, 1, 'H');
      send(reset.data(), reset.size(), true);
    }
  } catch (...) {
    // Nothing may leave a destructor (the final writes do not throw; this
    // is for running out of memory).
  }
}

void LocalScreen::write(std::string_view bytes) {
  if (broken_ && !needed_) return;
  if (terminal_) {
    writeTerminal(bytes);
  } else {
    writePlain(bytes.data(), bytes.data() + bytes.size());
  }
}

void LocalScreen::newLine() {
  if (broken_ && !needed_) return;
  if (terminal_) {
    start();
    nextRow();
    drain();  // a terminal is watched: each row shows as it is finished
  } else {
    put("\r\n");
  }
}

void LocalScreen::writeLines(std::string_view lines) {
  if (broken_ && !needed_) return;
  if (terminal_) {
    Screen::writeLines(lines);
  } else {
    // Each line and its CR LF, as write and newLine would put them.
    put(lines);
  }
}

void LocalScreen::flush() { drain(); }

void LocalScreen::setNeeded(bool needed) { needed_ = needed; }

void LocalScreen::writePlain(const char* p, const char* end) {
  // The next LF and the next CR, each looked for again only once passed.
  const char* lf = findByte(p, end, '\n');
  const char* cr = findByte(p, end, '\r');
  while (p < end) {
    const char* hit = std::min(lf, cr);
    append(p, static_cast<std::size_t>(hit - p));
    if (hit == end) break;
    put("\r\n");
    p = hit + 1;
    if (hit == lf) {
      lf = findByte(p, end, '\n');
    } else {
      cr = findByte(p, end, '\r');
    }
  }
}

void LocalScreen::writeTerminal(std::string_view bytes) {
  start();
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    switch (byte) {
      case 7:
        put("\a");
        break;
      case 9:
        tab();
        break;
      case 10:
      case 13:
        nextRow();
        break;
      case 11:
        moveTo(0, 0);
        break;
      case 12:
        clear();
        break;
      case 28:
        moveTo(row_, col_ + 1);
        break;
      case 29:
        moveTo(row_, col_ - 1);
        break;
      case 30:
        moveTo(row_ - 1, col_);
        break;
      case 31:
        moveTo(row_ + 1, col_);
        break;
      default:
        show(cp437Glyph(byte));
        break;
    }
  }
}

void LocalScreen::start() {
  if (started_) return;
  started_ = true;
  // Autowrap off: the screen wraps itself, and a glyph in the last column
  // must not move the terminal's cursor on its own.
  std::string setup = "\x1b[0m\x1b[?7l";
  if (textRows_ < rows_) appendCsi(setup, 1, textRows_, 'r');
  setup += "\x1b[2J\x1b[H";
  put(setup);
}

void LocalScreen::show(std::string_view glyph) {
  if (pendingWrap_) nextRow();
  put(glyph);
  lowestUsed_ = std::max(lowestUsed_, row_);
  if (++col_ == width_) {
    col_ = width_ - 1;
    pendingWrap_ = true;
  }
}

void LocalScreen::tab() {
  if (pendingWrap_) nextRow();
  const int stop = std::min((col_ / kTabWidth + 1) * kTabWidth, width_);
  static constexpr char kBlanks[kTabWidth + 1] = "        ";
  append(kBlanks, static_cast<std::size_t>(stop - col_));
  lowestUsed_ = std::max(lowestUsed_, row_);
  col_ = stop;
  if (col_ == width_) {
    col_ = width_ - 1;
    pendingWrap_ = true;
  }
}

void LocalScreen::nextRow() {
  // Right after a full row this only takes up the wrap that was put off.
  pendingWrap_ = false;
  col_ = 0;
  put("\r\n");
  if (row_ + 1 < textRows_) {
    ++row_;
  } else if (lowestUsed_ >= 0) {
    --lowestUsed_;  // the text area scrolled up
  }
}

void LocalScreen::moveTo(int row, int col) {
  row_ = std::clamp(row, 0, textRows_ - 1);
  col_ = std::clamp(col, 0, width_ - 1);
  pendingWrap_ = false;
  std::string move;
  appendCsi(move, row_ + 1, col_ + 1, 'H');
  put(move);
}

void LocalScreen::clear() {
  put("\x1b[2J\x1b[H");
  row_ = 0;
  col_ = 0;
  pendingWrap_ = false;
  lowestUsed_ = -1;
}

void LocalScreen::append(const char* data, std::size_t size) {
  while (size > 0) {
    if (used_ == 0 && size >= kBufferSize) {
      send(data, size, false);  // a large write goes out without a copy
      return;
    }
    const std::size_t take = std::min(kBufferSize - used_, size);
    std::memcpy(buffer_.get() + used_, data, take);
    used_ += take;
    data += take;
    size -= take;
    if (used_ == kBufferSize) drain();
  }
}

void LocalScreen::drain(bool final) {
  if (used_ == 0) return;
  const std::size_t size = used_;
  used_ = 0;  // whatever happens, these bytes are done with
  send(buffer_.get(), size, final);
}

void LocalScreen::send(const char* data, std::size_t size, bool final) {
  while (size > 0) {
    // A run that never waits (a local run to a file) still hears the host's
    // stop here, once per buffer and after a write that a signal cut short.
    if (!final) stop_.check();
    if (broken_) {
      if (needed_ && !final) {
        throw Failure("the local screen cannot be written");
      }
      return;
    }
    const ssize_t n = ::write(fd_, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      waitWritable(final);
    } else {
      broken_ = true;
    }
  }
}

void LocalScreen::waitWritable(bool final) {
  pollfd p{fd_, POLLOUT, 0};
  if (!final) {
    waitFor(stop_, &p, 1, -1);
    return;
  }
  // The destructor also runs after a host stop, which would end waitFor at
  // once; it waits on the terminal alone, and not for ever.
  const int n = ::poll(&p, 1, kFinalWaitMs);
  if (n == 0 || (n < 0 && errno != EINTR)) broken_ = true;
}

}  // namespace doorman
