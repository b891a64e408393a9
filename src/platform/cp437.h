// The PC's character set, code page 437, as the PC's text screen shows it:
// every byte has a glyph, the control bytes included (1 is a smiling face,
// 27 an arrow pointing left), and 0 shows as a blank.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace doorman {

// The UTF-8 encoding (one to three bytes) of the glyph of `byte`.
std::string_view cp437Glyph(unsigned char byte);

// The Unicode code point of the glyph of `byte` (one UTF-16 unit: every
// glyph is in the Basic Multilingual Plane).
char16_t cp437CodePoint(unsigned char byte);

// The byte whose glyph is `codePoint`, for text that comes as Unicode
// (Windows names, keys): nothing when the PC's character set has no such
// glyph. U+0020 is the blank 0x20, never 0, and the control bytes'
// glyphs (U+263A for 1, ...) give those bytes.
std::optional<unsigned char> cp437Byte(char32_t codePoint);

// Bytes in the PC's character set as UTF-16, a unit a byte: how a DOS name
// becomes a Windows one.
std::u16string cp437ToUtf16(std::string_view bytes);
// UTF-16 text as the PC's bytes; nothing when a character of it has no
// glyph there (a surrogate pair never has).
std::optional<std::string> cp437FromUtf16(std::u16string_view text);

}  // namespace doorman
