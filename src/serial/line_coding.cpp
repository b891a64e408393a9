#include "serial/line_coding.h"

#include <cstring>

#include "platform/cp437.h"
#include "serial/telnet_filter.h"

namespace doorman {

void appendCoded(std::string_view bytes, LineCoding coding, std::string& out) {
  if (!coding.utf8) {
    if (coding.telnet) {
      appendTelnetData(bytes, out);
    } else {
      out.append(bytes);
    }
    return;
  }
  // No glyph's UTF-8 form holds 0xFF, so telnet has nothing left to double.
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  while (p < end) {
    const char* run = p;
    while (p < end && static_cast<unsigned char>(*p) < 0x80) ++p;
    out.append(run, p);
    if (p < end) out.append(cp437Glyph(static_cast<unsigned char>(*p++)));
  }
}

void appendCodedLines(std::string_view lines, LineCoding coding,
                      std::string& out) {
  const std::size_t at = out.size();
  appendCoded(lines, coding, out);
  // Coding leaves CR and LF as they are and adds neither, so each CR is
  // still the start of a line's CR LF, which becomes LF CR.
  char* p = out.data() + at;
  char* const end = out.data() + out.size();
  while ((p = static_cast<char*>(std::memchr(p, '\r', end - p))) != nullptr) {
    p[0] = '\n';
    p[1] = '\r';
    p += 2;
  }
}

}  // namespace doorman
