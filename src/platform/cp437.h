// The PC's character set, code page 437, as the PC's text screen shows it:
// every byte has a glyph, the control bytes included (1 is a smiling face,
// 27 an arrow pointing left), and 0 shows as a blank.
#pragma once

#include <string_view>

namespace doorman {

// The UTF-8 encoding (one to three bytes) of the glyph of `byte`.
std::string_view cp437Glyph(unsigned char byte);

}  // namespace doorman
