#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace doorman {
namespace {

TEST(Cp437, KnownGlyphs) {
  const struct {
    unsigned char byte;
    const char* utf8;
  } cases[] = {
      {0x00, " "},
      {0x01, "\xE2\x98\xBA"},  // ☺
      {0x1A, "\xE2\x86\x92"},  // →
      {0x1B, "\xE2\x86\x90"},  // ←
      {'A', "A"},
      {0x7F, "\xE2\x8C\x82"},  // ⌂
      {0x80, "\xC3\x87"},      // Ç
      {0xB0, "\xE2\x96\x91"},  // ░
      {0xC9, "\xE2\x95\x94"},  // ╔
      {0xDB, "\xE2\x96\x88"},  // █
      {0xE1, "\xC3\x9F"},      // ß
      {0xFF, "\xC2\xA0"},      // no-break space
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cp437Glyph(c.byte), c.utf8) << "byte " << int(c.byte);
  }
}

// Decodes one UTF-8 character that must fill `s` exactly and be in its
// shortest form; returns the code point or -1.
long decodeOne(std::string_view s) {
  if (s.empty() || s.size() > 3) return -1;
  const auto lead = static_cast<unsigned char>(s[0]);
  long cp;
  std::size_t size;
  if (lead < 0x80) {
    cp = lead, size = 1;
  } else if (lead >= 0xC2 && lead < 0xE0) {
    cp = lead & 0x1F, size = 2;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    cp = lead & 0x0F, size = 3;
  } else {
    return -1;
  }
  if (s.size() != size) return -1;
  for (std::size_t i = 1; i < size; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return -1;
    cp = cp << 6 | (b & 0x3F);
  }
  if (size == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return -1;
  return cp;
}

TEST(Cp437, EveryByteIsOneDistinctPrintableCharacter) {
  std::set<long> seen;
  for (int byte = 0; byte < 256; ++byte) {
    const long cp = decodeOne(cp437Glyph(static_cast<unsigned char>(byte)));
    ASSERT_GE(cp, 0x20) << "byte " << byte;  // valid, and no control
    EXPECT_FALSE(cp >= 0x7F && cp < 0xA0) << "byte " << byte;
    if (byte >= 0x20 && byte < 0x7F) {
      EXPECT_EQ(cp, byte);
    }
    // Only 0 shares its glyph (the blank) with another byte.
    if (byte != 0) {
      EXPECT_TRUE(seen.insert(cp).second) << "byte " << byte;
    }
  }
}

// The code point is the UTF-8 glyph's, and leads back to its byte; the
// blank is 0x20 whichever byte drew it.
TEST(Cp437, CodePointsAgreeWithTheGlyphsAndLeadBack) {
  for (int byte = 0; byte < 256; ++byte) {
    const auto b = static_cast<unsigned char>(byte);
    EXPECT_EQ(cp437CodePoint(b), decodeOne(cp437Glyph(b))) << "byte " << byte;
    EXPECT_EQ(cp437Byte(cp437CodePoint(b)), byte == 0 ? 0x20 : byte)
        << "byte " << byte;
  }
  EXPECT_EQ(cp437Byte(U'\u00E9'), 0x82);  // é
  EXPECT_EQ(cp437Byte(U'\u2554'), 0xC9);  // ╔
  for (const char32_t none : {U'\0', U'\x1b', U'\x7f', U'\u20AC', U'\U0001F600'}) {
    EXPECT_FALSE(cp437Byte(none).has_value()) << static_cast<long>(none);
  }
}

TEST(Cp437, NamesGoToUtf16AndBack) {
  const std::string name = "CAF\x82 \x8e.ANS";  // CAFé Ä.ANS
  EXPECT_EQ(cp437ToUtf16(name), u"CAF\u00E9 \u00C4.ANS");
  EXPECT_EQ(cp437FromUtf16(cp437ToUtf16(name)), name);
  EXPECT_EQ(cp437FromUtf16(u"caf\u00E9"), "caf\x82");
  EXPECT_EQ(cp437FromUtf16(u""), "");
  EXPECT_FALSE(cp437FromUtf16(u"euro \u20AC").has_value());
  EXPECT_FALSE(cp437FromUtf16(u"\U0001F600").has_value());
}

}  // namespace
}  // namespace doorman
