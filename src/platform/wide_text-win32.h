// Text between the door's bytes and Windows's UTF-16. Host paths and the
// environment travel as UTF-8; DOS names (the command line's directories,
// the files the door looks up) are bytes in the PC's character set, code
// page 437, mapped a byte to a glyph (platform/cp437.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace doorman {

// An invalid sequence becomes U+FFFD.
std::wstring widenUtf8(std::string_view text);
std::string narrowUtf8(std::wstring_view text);

std::wstring widenPc(std::string_view bytes);
// Nothing when a character has no glyph in code page 437.
std::optional<std::string> narrowPc(std::wstring_view text);

}  // namespace doorman
