// Sequential reader of a DOS text file by whole lines, text fields and
// number fields.
//
// Data ends at the physical end of the file or at the first byte 0x1A,
// whichever comes first; bytes 0x00 are removed as the data is read, before
// any other rule sees them. A CR ends a line or field and takes an LF
// directly after it along; an LF on its own ends nothing, and neither does a
// CR that directly follows an LF collected by the same read. A read that
// finds no data at its start, and a line or field over 32767 bytes, throw
// Failure.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "door/io/files.h"
#include "door/text.h"

namespace doorman {

// Where a sequential read started or ended: the line (from 1, counted by
// the line ends the reader has taken) and the byte offset in the file.
struct ReadPosition {
  long line = 1;
  std::uint64_t offset = 0;
};

class TextFileReader {
 public:
  explicit TextFileReader(std::unique_ptr<InputFile> file);

  // One whole line, without its line end.
  Text readLine();
  // The same into `line`, whose storage a caller can keep from line to
  // line. On failure `line` holds a partial line.
  void readLineInto(Text& line);
  // A run of whole lines taken at once, as they stand in the file: each
  // ends in CR LF and holds no CR, LF, 0x00, 0x1A or `avoid`, and no more
  // than kMaxText bytes. `count` is how many; 0 (nothing taken) when the
  // next line is not such a line or does not lie wholly in the read buffer,
  // and readLineInto must take it. The view lasts until the next read.
  struct PlainLines {
    std::string_view bytes;
    long count = 0;
  };
  PlainLines readPlainLines(char avoid);
  // One comma-separated text field, quoted or not.
  Text readField();
  // One number field as a signed integer of `bits` (16 or 32) bits.
  std::int32_t readNumber(int bits);
  // True when no data is left: at the physical end or before a 0x1A.
  bool atEnd();
  // The file's size as stored, as a 32-bit count; the position stays.
  std::int32_t byteLength();
  // Where the next read starts.
  ReadPosition position() const { return {lineEnds_ + 1, consumed_ + pos_}; }

 private:
  int peek();  // the next data byte, or -1 at the end of data
  void advance() { ++pos_; }
  bool fill();
  std::size_t nextSpecial();  // where the next CR, LF, 0x00 or 0x1A is
  std::size_t nextOf(std::size_t kind);  // the same for one of them
  void skipSpaces();
  void skipLineEndAfterCr();  // consumes an LF that directly follows
  // After a quoted field or a number that ended at a blank: blanks, then
  // one comma or one line end; anything else is left for the next read.
  void skipToNextField();
  void requireData();

  std::unique_ptr<InputFile> file_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool ended_ = false;
  std::uint64_t consumed_ = 0;  // file bytes before the buffer's start
  long lineEnds_ = 0;
  // For CR, LF, 0x00 and 0x1A: where each occurs next in the buffer (len_
  // when it does not), as last looked up.
  static constexpr std::size_t kUnscanned = static_cast<std::size_t>(-1);
  std::array<std::size_t, 4> next_{kUnscanned, kUnscanned, kUnscanned,
                                   kUnscanned};
};

// The value of a number field's text: decimal with optional sign, fraction
// and E or D exponent, or &H hexadecimal, &O or & octal. Reading stops at
// the first byte that cannot continue the number; text that does not begin
// a number gives 0. Rounded half to even and checked against `bits`.
std::int32_t numberFieldValue(std::string_view field, int bits);

}  // namespace doorman
