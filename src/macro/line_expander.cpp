#include "macro/line_expander.h"

#include "door/failure.h"
#include "door/run_observer.h"

namespace doorman {
namespace {

// The value of one colour digit character; anything but a hex digit is 0.
int colourDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

// Appends `piece` unless the result would grow past the text limit, so the
// result never holds more than kMaxText bytes.
void appendChecked(Text& out, std::string_view piece) {
  checkTextLength(out.size() + piece.size());
  out.append(piece);
}

// Appends ESC "[" attr ";" 4b ";" 3f "m". A bright background becomes the
// dark one with blink (5); a bright foreground becomes the dark one with no
// intensity attribute. Every number is one digit, so it is always 10 bytes.
void appendColour(Text& out, int background, int foreground) {
  const bool blink = background >= 8;
  const char attribute = blink ? '5' : '0';
  const char back = static_cast<char>('0' + background % 8);
  const char fore = static_cast<char>('0' + foreground % 8);
  const char sequence[] = {'\x1b', '[', attribute, ';',  '4',
                           back,   ';', '3',       fore, 'm'};
  appendChecked(out, std::string_view(sequence, sizeof sequence));
}

}  // namespace

void expandLineInto(std::string_view line, const UserInfo& user, bool ansi,
                    bool& pauseRequested, Text& out,
                    RunObserver* observer) {
  // The text being scanned is `line` followed by one blank. The blank is
  // never copied into a buffer: index line.size() stands for it, and since
  // it is not an "@" every search runs over `line` alone.
  const std::size_t length = line.size() + 1;
  auto charAt = [&](std::size_t i) { return i < line.size() ? line[i] : ' '; };
  // Appends the scanned text from `from` to its end, blank included.
  auto appendRest = [&](Text& out, std::size_t from) {
    if (from >= length) return;
    checkTextLength(out.size() + (length - from));
    out.append(line.substr(from));
    out.push_back(' ');
  };

  out.clear();
  // The line with its blank is itself a text: a line of 32767 bytes cannot
  // take the blank, whatever its tokens would leave of it.
  checkTextLength(length);
  out.reserve(length);
  std::size_t pos = 0;  // start of the text not yet consumed
  for (;;) {
    const std::size_t p = line.find('@', pos);
    if (p == std::string_view::npos) break;
    appendChecked(out, line.substr(pos, p - pos));

    if (p + 1 < length && charAt(p + 1) == 'X') {
      // A colour code always takes four characters, fewer at the end; a
      // digit position past the end reads as 0.
      const int background = p + 2 < length ? colourDigit(charAt(p + 2)) : 0;
      const int foreground = p + 3 < length ? colourDigit(charAt(p + 3)) : 0;
      pos = p + 4 < length ? p + 4 : length;
      if (ansi) {
        appendColour(out, background, foreground);
      } else if (observer) {
        observer->token(TokenNote::kColourDropped, p + 1,
                        line.substr(p, pos - p));
      }
      continue;
    }

    const std::size_t q = line.find('@', p + 1);
    if (q == std::string_view::npos) {
      // An unclosed "@" at the very start of the unconsumed text (the line
      // begins with it, or it directly follows a token) leaves that text
      // as it is; anywhere else the line cannot be expanded.
      if (observer) {
        observer->token(p != pos ? TokenNote::kUnclosedEnds
                                 : TokenNote::kUnclosedKept,
                        p + 1, line.substr(p));
      }
      if (p != pos) {
        throw Failure("an \"@\" that is never closed follows other text");
      }
      appendRest(out, pos);
      return;
    }

    const std::string_view token = line.substr(p, q - p + 1);
    if (token == "@USER@") {
      appendChecked(out, user.firstName);
      appendChecked(out, user.lastName);
    } else if (token == "@FIRST@") {
      appendChecked(out, user.firstName);
    } else if (token == "@LAST@") {
      appendChecked(out, user.lastName);
    } else if (token == "@SUBSCRIPTIONDATE@") {
      appendChecked(out, user.subscriptionDate);
    } else if (token == "@ALIAS@") {
      appendChecked(out, user.alias);
    } else if (token == "@MORE@" || token == "@PAUSE@") {
      pauseRequested = true;
      if (observer) observer->token(TokenNote::kPause, p + 1, token);
    } else if (observer) {
      observer->token(TokenNote::kVanishes, p + 1, token);
    }
    // Any other word token disappears with both of its "@".
    pos = q + 1;
  }
  appendRest(out, pos);
}

Text expandLine(std::string_view line, const UserInfo& user, bool ansi,
                bool& pauseRequested) {
  Text out;
  expandLineInto(line, user, ansi, pauseRequested, out);
  return out;
}

}  // namespace doorman
