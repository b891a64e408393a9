// How the door's bytes are put on a line that asked for ",utf8" and/or
// ",telnet": each byte from 0x80 up becomes the UTF-8 form of its PC
// (code page 437) glyph, the same the local screen shows; then, on telnet,
// every 0xFF left is doubled (with UTF-8 first, none is left). Bytes below
// 0x80 pass unchanged, control bytes included. Pure.
#pragma once

#include <string>
#include <string_view>

namespace doorman {

struct LineCoding {
  bool utf8 = false;
  bool telnet = false;
  bool plain() const { return !utf8 && !telnet; }
};

// Appends `bytes` as they go on the line to `out`.
void appendCoded(std::string_view bytes, LineCoding coding, std::string& out);

// Appends a run of plain lines (door/io/plain_lines.h) as they go on the
// line: each line's text coded, then LF CR.
void appendCodedLines(std::string_view lines, LineCoding coding,
                      std::string& out);

}  // namespace doorman
