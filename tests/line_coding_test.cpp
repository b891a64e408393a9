// What goes on a ",utf8" and a ",telnet" line: the high bytes against the
// local screen's table, and the order of the two codings.
#include "serial/line_coding.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"

namespace doorman {
namespace {

using namespace std::string_literals;

// `appendCoded` adds to its output, so an empty string goes in and the result is exactly what the
// coding made of `in`.
std::string coded(const std::string& in, LineCoding coding) {
  std::string out;
  appendCoded(in, coding, out);
  return out;
}

TEST(LineCoding, EveryHighByteAsItsGlyph) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    const std::string in(1, static_cast<char>(b));
    const std::string glyph(cp437Glyph(static_cast<unsigned char>(b)));
    EXPECT_EQ(coded(in, {true, false}), glyph) << "byte " << b;
    // UTF-8 goes first and telnet then finds nothing to double: 0xFF becomes U+00A0, the bytes C2
    // A0, and UTF-8 text holds no 0xFF byte. Doubling first would give two glyphs.
    EXPECT_EQ(coded(in, {true, true}), glyph) << "byte " << b << ", telnet";
  }
  EXPECT_EQ(coded("\xc9\xcd\xbb", {true, false}), "\u2554\u2550\u2557");
  EXPECT_EQ(coded("\xff", {true, false}), "\u00a0");
  EXPECT_EQ(coded("\xb0", {true, false}), "\u2591");
}

TEST(LineCoding, LowBytesPassUnchanged) {
  std::string low;
  for (int b = 0; b < 0x80; ++b) low += static_cast<char>(b);
  for (const LineCoding c : {LineCoding{false, false}, LineCoding{true, false},
                             LineCoding{false, true}, LineCoding{true, true}}) {
    EXPECT_EQ(coded(low, c), low);
  }
}

TEST(LineCoding, TelnetAloneDoublesAndPlainKeepsEverything) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(coded(all, {}), all);
  // 0xFF is the last byte of `all`, so its double shows up as one more 0xFF at the end; the other
  // 255 bytes stay single.
  EXPECT_EQ(coded(all, {false, true}), all + "\xff");
  const std::string mixed = "A\xff\x1b[0m\xdb\n\r";
  EXPECT_EQ(coded(mixed, {false, true}), "A\xff\xff\x1b[0m\xdb\n\r");
  EXPECT_EQ(coded(mixed, {true, true}), "A\u00a0\x1b[0m\u2588\n\r");
}

TEST(LineCoding, ARunOfLinesGoesAsItsLinesWouldOneByOne) {
  std::string highs;
  for (int b = 0x80; b <= 0xFF; ++b) highs += static_cast<char>(b);
  const std::string texts[] = {"", "plain", highs, "\xff\xff\xdb", "\x1b[0m"};
  std::string run;
  for (const std::string& t : texts) run += t + "\r\n";
  for (const LineCoding c : {LineCoding{false, false}, LineCoding{true, false},
                             LineCoding{false, true}, LineCoding{true, true}}) {
    // Text already in the output must stay, so both sides begin with the same word.
    std::string oneByOne = "kept";
    for (const std::string& t : texts) {
      appendCoded(t, c, oneByOne);
      // The run's lines end in CR LF, yet each goes out followed by LF CR, and that pair is added
      // here uncoded.
      oneByOne += "\n\r";
    }
    std::string whole = "kept";
    appendCodedLines(run, c, whole);
    EXPECT_EQ(whole, oneByOne) << c.utf8 << c.telnet;
  }
}

}  // namespace
}  // namespace doorman
