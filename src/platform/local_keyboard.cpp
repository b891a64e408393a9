#include "platform/local_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "door/failure.h"

namespace doorman {

namespace {

// How long the rest of a key may take after its first byte; the bytes of
// an escape sequence or a UTF-8 character arrive together.
constexpr int kGraceMs = 50;
// An escape sequence longer than this ends as a key all the same.
constexpr int kMaxSequence = 32;

constexpr unsigned char kEsc = 0x1B;

}  // namespace

LocalKeyboard::LocalKeyboard(int fd, const StopSignal& stop)
    : fd_(fd), stop_(stop) {
  if (::isatty(fd) != 1 || ::tcgetattr(fd, &saved_) != 0) return;
  terminal_ = true;
  termios raw = saved_;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_iflag &= ~(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSANOW, here and in the destructor: TCSAFLUSH would throw away keys
  // typed ahead (before the door, or for the shell after it), and
  // TCSADRAIN would wait on output, which these input settings do not
  // touch and which may never drain.
  restore_ = ::tcsetattr(fd, TCSANOW, &raw) == 0;
}

LocalKeyboard::~LocalKeyboard() {
  if (restore_) ::tcsetattr(fd_, TCSANOW, &saved_);
}

void LocalKeyboard::waitForKey() {
  const std::optional<unsigned char> first = peek(-1);
  if (!first) throw InputEnded();
  next_.reset();
  if (!terminal_) return;
  if (*first == kEsc) {
    takeEscapeRest();
  } else if (*first >= 0xC2 && *first <= 0xF4) {
    const int more = *first < 0xE0 ? 1 : *first < 0xF0 ? 2 : 3;
    for (int i = 0; i < more; ++i) {
      const std::optional<unsigned char> b = peek(kGraceMs);
      if (!b || *b < 0x80 || *b > 0xBF) break;
      next_.reset();
    }
  }
}

void LocalKeyboard::takeEscapeRest() {
  std::optional<unsigned char> b = peek(kGraceMs);
  if (b == 'O') {
    next_.reset();
    if (peek(kGraceMs)) next_.reset();
    return;
  }
  if (b != '[') return;  // ESC alone
  next_.reset();
  bool intermediates = false;
  for (int length = 2; length < kMaxSequence; ++length) {
    b = peek(kGraceMs);
    if (!b) return;
    if (!intermediates && *b >= 0x30 && *b <= 0x3F) {
      next_.reset();
    } else if (*b >= 0x20 && *b <= 0x2F) {
      intermediates = true;
      next_.reset();
    } else {
      // The final byte ends the key; any other byte ends it too and stays
      // for the next key.
      if (*b >= 0x40 && *b <= 0x7E) next_.reset();
      return;
    }
  }
}

std::optional<unsigned char> LocalKeyboard::peek(int timeoutMs) {
  if (next_) return next_;
  if (ended_) return std::nullopt;
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    if (waitFor(stop_, &p, 1, timeoutMs) == 0) return std::nullopt;
    unsigned char byte;
    const ssize_t n = ::read(fd_, &byte, 1);
    if (n == 1) {
      next_ = byte;
      return next_;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
      continue;  // another reader took it, or a signal came: wait again
    }
    ended_ = true;
    return std::nullopt;
  }
}

}  // namespace doorman
