/*
 * Supplies the example caller's drop file lines, the example's display file and its expected
 * screen, plus the telnet form of any bytes.
 */
#include "support/example_caller.h"

#include "support/temp_dir.h"

namespace doorman::test {

Door32Lines exampleCaller(const std::string& commType,
                          const std::string& handle) {
  Door32Lines lines;
  lines.commType = commType;
  lines.handle = handle;
  lines.baud = "115200";
  lines.record = "1";
  lines.realName = "JOHN SMITH";
  lines.alias = "BIG\xff" "JOE";
  lines.emulation = "1";
  return lines;
}

std::string exampleDisplay() {
  return readFileBytes(DOORMAN_EXAMPLES_DIR "/DISPLAY/1.ANS");
}

std::string exampleScreenPath() {
  return DOORMAN_GOLDEN_DIR "/example-caller.bin";
}

std::string exampleScreen() { return readFileBytes(exampleScreenPath()); }

std::string withTelnet(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    out += c;
    // 0xFF begins a command in telnet, so as data it is sent twice: 41 FF 42 becomes 41 FF FF 42.
    if (c == '\xff') out += c;
  }
  return out;
}

}  // namespace doorman::test
