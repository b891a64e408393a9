/*
 * Reads a text file through one buffer, as lines, comma-separated fields or numbers. peek and
 * readLineInto both drop 0x00 bytes and take 0x1A as the end of the text, after which ended_ stays
 * set. A CR ends a line or an unquoted field, together with an LF right behind it, but a CR
 * straight after an LF does not. readPlainLines is the fast path for whole lines inside the
 * buffer; whatever it leaves is for readLineInto, which can cross buffer edges.
 */
#include "door/text_file_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "door/failure.h"

namespace doorman {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kEndOfText = 0x1A;
constexpr std::size_t kBufferSize = 64 * 1024;

// Bytes that end a run of plain line data, and their places in kSpecial.
constexpr char kSpecial[] = {kCr, kLf, '\0', kEndOfText};
constexpr std::size_t kLfIndex = 1;
constexpr std::size_t kNulIndex = 2;
constexpr std::size_t kEndIndex = 3;

// Checks before it appends, so a text that would grow too long is left as it was when Failure is
// thrown.
void appendChecked(Text& text, const char* p, std::size_t n) {
  checkTextLength(text.size() + n);
  text.append(p, n);
}

void appendChecked(Text& text, char c) { appendChecked(text, &c, 1); }

}  // namespace

TextFileReader::TextFileReader(std::unique_ptr<InputFile> file)
    : file_(std::move(file)), buffer_(kBufferSize) {}

bool TextFileReader::fill() {
  if (ended_) return false;
  consumed_ += len_;
  pos_ = 0;
  // The remembered positions belong to the old buffer contents and would point at the wrong bytes
  // in the new ones.
  next_.fill(kUnscanned);
  len_ = file_->read(buffer_.data(), buffer_.size());
  if (len_ == 0) ended_ = true;
  return len_ > 0;
}

// Gives the next deliverable byte without taking it, or -1 at the end. Zero bytes in front of it
// are passed for good, and the buffer is refilled when it runs out. The unsigned cast keeps bytes
// from 0x80 up from looking like -1.
int TextFileReader::peek() {
  for (;;) {
    if (ended_) return -1;
    if (pos_ == len_ && !fill()) return -1;
    char c = buffer_[pos_];
    if (c == '\0') {
      ++pos_;
      continue;
    }
    if (c == kEndOfText) {
      ended_ = true;  // nothing behind a 0x1A is ever delivered
      return -1;
    }
    return static_cast<unsigned char>(c);
  }
}

bool TextFileReader::atEnd() { return peek() < 0; }

std::int32_t TextFileReader::byteLength() {
  // Keeps the low 32 bits as a signed number: a file of 3 GiB gives -1073741824.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(file_->size()));
}

void TextFileReader::requireData() {
  if (atEnd()) throw Failure("the file ends too early");
}

void TextFileReader::skipSpaces() {
  while (peek() == ' ') advance();
}

void TextFileReader::skipLineEndAfterCr() {
  if (peek() == kLf) advance();
}

// Takes at most one separator, a comma or a line end, so two commas in a row still leave an empty
// field between them.
void TextFileReader::skipToNextField() {
  skipSpaces();
  const int c = peek();
  if (c == ',') {
    advance();
  } else if (c == kCr) {
    advance();
    ++lineEnds_;
    skipLineEndAfterCr();
  }
}

std::size_t TextFileReader::nextOf(std::size_t kind) {
  // A position found from an earlier point that still lies ahead is still
  // the next one, so each kind of byte is looked for once per occurrence.
  if (next_[kind] == kUnscanned || next_[kind] < pos_) {
    const void* hit =
        std::memchr(buffer_.data() + pos_, kSpecial[kind], len_ - pos_);
    // len_ stands for "none in this buffer", which also spares another search until the next fill.
    next_[kind] = hit ? static_cast<const char*>(hit) - buffer_.data() : len_;
  }
  return next_[kind];
}

std::size_t TextFileReader::nextSpecial() {
  std::size_t nearest = len_;
  for (std::size_t i = 0; i < next_.size(); ++i) {
    nearest = std::min(nearest, nextOf(i));
  }
  return nearest;
}

TextFileReader::PlainLines TextFileReader::readPlainLines(char avoid) {
  // atEnd also loads the buffer when it is used up and passes leading zero bytes, so pos_ is on a
  // real byte from here on.
  if (atEnd()) return {};
  const char* const base = buffer_.data();
  // The run stops before the first 0x00, 0x1A or `avoid`.
  std::size_t limit = std::min(nextOf(kNulIndex), nextOf(kEndIndex));
  if (const void* hit = std::memchr(base + pos_, avoid, limit - pos_)) {
    limit = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
  }
  std::size_t p = pos_;
  std::size_t lf = nextOf(kLfIndex);
  long count = 0;
  for (;;) {
    const void* hit = std::memchr(base + p, kCr, limit - p);
    if (hit == nullptr) break;
    const auto cr =
        static_cast<std::size_t>(static_cast<const char*>(hit) - base);
    // The LF must be the one right after the CR, and inside the buffer.
    if (lf != cr + 1 || lf >= limit || cr - p > kMaxText) break;
    p = lf + 1;
    ++count;
    const void* next = std::memchr(base + p, kLf, len_ - p);
    lf = next ? static_cast<std::size_t>(static_cast<const char*>(next) - base)
              : len_;
  }
  // The view points into buffer_, so it holds only until the next fill.
  const std::string_view bytes(base + pos_, p - pos_);
  pos_ = p;
  // The search above went up to len_, not just to the limit, so nextOf can go on using this
  // position.
  next_[kLfIndex] = lf;
  lineEnds_ += count;
  return {bytes, count};
}

Text TextFileReader::readLine() {
  Text line;
  readLineInto(line);
  return line;
}

void TextFileReader::readLineInto(Text& line) {
  requireData();
  line.clear();
  bool afterLf = false;
  for (;;) {
    // The end of the data closes a last line that has no CR.
    if (ended_ || (pos_ == len_ && !fill())) break;
    const std::size_t special = nextSpecial();
    if (special != pos_) {
      appendChecked(line, buffer_.data() + pos_, special - pos_);
      afterLf = false;
    }
    pos_ = special;
    // The buffer ran out in mid-line: go round to refill it, with afterLf kept, since an LF and
    // its CR may lie on either side of the edge.
    if (special == len_) continue;
    const char c = buffer_[special];
    if (c == '\0') {
      advance();
    } else if (c == kEndOfText) {
      ended_ = true;
    } else if (c == kLf) {
      appendChecked(line, kLf);
      afterLf = true;
      advance();
    } else {  // CR
      advance();
      // "a", LF, CR, "b", CR LF is one line: the first CR follows an LF and is kept as data, the
      // second ends it.
      if (!afterLf) {
        ++lineEnds_;
        skipLineEndAfterCr();
        break;
      }
      appendChecked(line, kCr);
      afterLf = false;
    }
  }
}

Text TextFileReader::readField() {
  skipSpaces();
  requireData();
  Text field;
  if (peek() == '"') {
    advance();
    // Inside quotes commas and line ends are ordinary data; only the closing quote or the end of
    // the data stops the field.
    for (int c = peek(); c >= 0 && c != '"'; c = peek()) {
      appendChecked(field, static_cast<char>(c));
      advance();
    }
    if (peek() == '"') advance();
    skipToNextField();
    return field;
  }
  bool afterLf = false;
  for (int c = peek(); c >= 0; c = peek()) {
    advance();
    if (c == ',') break;
    if (c == kLf) {
      afterLf = true;  // dropped; the field goes on
      continue;
    }
    if (c == kCr) {
      if (afterLf) {
        afterLf = false;  // dropped as well
        continue;
      }
      ++lineEnds_;
      skipLineEndAfterCr();
      break;
    }
    afterLf = false;
    appendChecked(field, static_cast<char>(c));
  }
  // Tabs are trimmed only at the front; at the back only blanks go.
  std::size_t first = field.find_first_not_of(" \t");
  if (first == Text::npos) return Text();
  std::size_t last = field.find_last_not_of(' ');
  return field.substr(first, last - first + 1);
}

// Collects the field's bytes and leaves the conversion to numberFieldValue. A blank ends the
// number too, so "12 34" gives 12 and then 34.
std::int32_t TextFileReader::readNumber(int bits) {
  skipSpaces();
  requireData();
  Text field;
  bool afterLf = false;
  bool endedAtSpace = false;
  for (int c = peek(); c >= 0; c = peek()) {
    if (c == ' ') {
      endedAtSpace = true;
      break;
    }
    advance();
    if (c == ',') break;
    if (c == kCr) {
      if (afterLf) {
        afterLf = false;  // dropped; the field goes on
        continue;
      }
      ++lineEnds_;
      skipLineEndAfterCr();
      break;
    }
    afterLf = (c == kLf);
    appendChecked(field, static_cast<char>(c));
  }
  // The blank was not taken yet; this passes it and one separator, so that "12 ,34" does not give
  // an empty field in between.
  if (endedAtSpace) skipToNextField();
  return numberFieldValue(field, bits);
}

namespace {

bool isIgnoredInNumber(char c) { return c == '\t' || c == kLf; }

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 99;
}

// &H, &O and & numbers: digits up to the first other byte, at most 32 bits,
// taken as a signed 32-bit value.
double radixValue(std::string_view digits, int radix) {
  std::uint64_t value = 0;
  for (char c : digits) {
    int d = digitValue(c);
    if (d >= radix) break;
    value = value * radix + d;
    // Checked after each digit, so the 64-bit value itself cannot overflow; &HFFFFFFFF just fits
    // and gives -1.
    if (value > 0xFFFFFFFFu) throw Failure("a number is out of range");
  }
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// Copies the usable characters into `clean` for strtod, skipping tabs and LFs even between digits.
// Whatever follows the number is ignored, so "12abc" gives 12, and text without digits gives 0.
double decimalValue(std::string_view text) {
  std::string clean;
  std::size_t i = 0;
  auto skipIgnored = [&] {
    while (i < text.size() && isIgnoredInNumber(text[i])) ++i;
  };
  auto takeDigits = [&] {
    bool any = false;
    for (skipIgnored(); i < text.size() && text[i] >= '0' && text[i] <= '9';
         skipIgnored()) {
      clean += text[i++];
      any = true;
    }
    return any;
  };
  skipIgnored();
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) clean += text[i++];
  bool mantissa = takeDigits();
  skipIgnored();
  if (i < text.size() && text[i] == '.') {
    clean += text[i++];
    mantissa = takeDigits() || mantissa;
  }
  if (!mantissa) return 0;
  skipIgnored();
  if (i < text.size() && (text[i] == 'E' || text[i] == 'D')) {
    std::string exponent = "E";
    ++i;
    skipIgnored();
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      exponent += text[i++];
    }
    std::size_t before = clean.size();
    // takeDigits appends to `clean`, so the digits are moved behind the exponent mark: "1.5D2"
    // becomes "1.52", then "1.5E2", which is 150. A mark without digits is dropped.
    if (takeDigits()) {
      std::string digits = clean.substr(before);
      clean.resize(before);
      clean += exponent + digits;
    }
  }
  return std::strtod(clean.c_str(), nullptr);
}

}  // namespace

std::int32_t numberFieldValue(std::string_view field, int bits) {
  double value;
  std::size_t i = 0;
  while (i < field.size() && isIgnoredInNumber(field[i])) ++i;
  std::string_view rest = field.substr(i);
  if (rest.starts_with("&H")) {
    value = radixValue(rest.substr(2), 16);
  } else if (rest.starts_with("&O")) {
    value = radixValue(rest.substr(2), 8);
  } else if (rest.starts_with("&")) {
    value = radixValue(rest.substr(1), 8);
  } else {
    value = decimalValue(field);
  }
  // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The
  // range is checked after this, so 32767.4 still fits 16 bits and 32767.5 does not.
  double rounded = std::nearbyint(value);
  double low = bits == 16 ? -32768.0 : -2147483648.0;
  double high = bits == 16 ? 32767.0 : 2147483647.0;
  if (!(rounded >= low && rounded <= high)) {
    throw Failure("a number is out of range");
  }
  return static_cast<std::int32_t>(rounded);
}

}  // namespace doorman
