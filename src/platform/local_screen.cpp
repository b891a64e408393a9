#include "platform/local_screen.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string>

#include "platform/cp437.h"

namespace doorman {

namespace {

// How long the destructor waits for a terminal that takes no output.
constexpr int kFinalWaitMs = 1000;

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

LocalScreen::Size LocalScreen::terminalSize(int fd, bool terminal) {
  Size size;
  winsize ws{};
  if (terminal && ::ioctl(fd, TIOCGWINSZ, &ws) == 0) {
    if (ws.ws_col > 0) size.columns = ws.ws_col;
    if (ws.ws_row > 0) size.rows = ws.ws_row;
  }
  return size;
}

LocalScreen::LocalScreen(int fd, const StopSignal& stop)
    : fd_(fd),
      stop_(stop),
      terminal_(::isatty(fd) == 1),
      out_(*this),
      size_(terminalSize(fd, terminal_)),
      // A terminal too small for a text area and a free row gets no region.
      area_(TextArea::widthFor(size_.columns),
            TextArea::textRowsFor(size_.rows)) {}

LocalScreen::~LocalScreen() {
  try {
    out_.drain(true);
    if (terminal_ && started_ && !out_.broken()) {
      // ESC [ r resets the region (and homes), so the cursor goes last.
      std::string reset = "\x1b[r\x1b[?7h\x1b[0m";
      const int below = std::min(area_.rowBelow(), size_.rows - 1);
      appendCsi(reset, below + 1, 1, 'H');
      out_.send(reset.data(), reset.size(), true);
    }
  } catch (...) {
    // Nothing may leave a destructor (the final writes do not throw; this
    // is for running out of memory).
  }
}

void LocalScreen::write(std::string_view bytes) {
  if (out_.quiet()) return;
  if (terminal_) {
    start();
    area_.write(bytes, *this);
  } else {
    out_.putPlain(bytes);
  }
}

void LocalScreen::newLine() {
  if (out_.quiet()) return;
  if (terminal_) {
    start();
    area_.newLine(*this);
    out_.drain();  // a terminal is watched: each row shows as it is finished
  } else {
    out_.put("\r\n");
  }
}

void LocalScreen::writeLines(std::string_view lines) {
  if (out_.quiet()) return;
  if (terminal_) {
    Screen::writeLines(lines);
  } else {
    // Each line and its CR LF, as write and newLine would put them.
    out_.put(lines);
  }
}

void LocalScreen::flush() { out_.drain(); }

void LocalScreen::setNeeded(bool needed) { out_.setNeeded(needed); }

void LocalScreen::start() {
  if (started_) return;
  started_ = true;
  // Autowrap off: the screen wraps itself, and a glyph in the last column
  // must not move the terminal's cursor on its own.
  std::string setup = "\x1b[0m\x1b[?7l";
  if (area_.textRows() < size_.rows) appendCsi(setup, 1, area_.textRows(), 'r');
  setup += "\x1b[2J\x1b[H";
  out_.put(setup);
}

void LocalScreen::glyph(unsigned char byte, int, int) {
  out_.put(cp437Glyph(byte));
}

void LocalScreen::blanks(int, int, int count) {
  static constexpr char kBlanks[] = "        ";
  out_.append(kBlanks, static_cast<std::size_t>(count));
}

void LocalScreen::bell() { out_.put("\a"); }

// The terminal scrolls its region itself.
void LocalScreen::nextRow(bool) { out_.put("\r\n"); }

void LocalScreen::moveTo(int row, int col) {
  std::string move;
  appendCsi(move, row + 1, col + 1, 'H');
  out_.put(move);
}

void LocalScreen::clear() { out_.put("\x1b[2J\x1b[H"); }

void LocalScreen::checkStop() { stop_.check(); }

std::size_t LocalScreen::writeSome(const char* data, std::size_t size,
                                   bool final) {
  for (;;) {
    const ssize_t n = ::write(fd_, data, size);
    if (n > 0) return static_cast<std::size_t>(n);
    if (n < 0 && errno == EINTR) {
      // A signal cut the write short: the host's stop is heard here.
      if (!final) stop_.check();
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!waitWritable(final)) return 0;
    } else {
      return 0;
    }
  }
}

bool LocalScreen::waitWritable(bool final) {
  pollfd p{fd_, POLLOUT, 0};
  if (!final) {
    waitFor(stop_, &p, 1, -1);
    return true;
  }
  // The destructor also runs after a host stop, which would end waitFor at
  // once; it waits on the terminal alone, and not for ever.
  const int n = ::poll(&p, 1, kFinalWaitMs);
  return !(n == 0 || (n < 0 && errno != EINTR));
}

}  // namespace doorman
