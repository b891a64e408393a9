// The bundled example's screen (examples/DISPLAY/1.ANS, record 1) as the
// caller of a host that writes DOOR32.SYS gets it: the bytes every
// system's door is held to, kept in tests/golden/example-caller.bin as
// they arrive on a plain line with a key pressed at each of the two
// pauses (on telnet, each 0xFF doubled). The caller's alias holds a 0xFF,
// so that the screen carries one through its tokens.
#pragma once

#include <string>
#include <string_view>

#include "support/drop_files.h"

namespace doorman::test {

inline constexpr std::string_view kPausePrompt = "Press any key to continue!";

// DOOR32.SYS for the example's caller on a line of `commType` and
// `handle`.
Door32Lines exampleCaller(const std::string& commType,
                          const std::string& handle);
// The example's display file, and the caller's bytes (the golden file).
std::string exampleDisplay();
std::string exampleScreen();
std::string exampleScreenPath();
// `bytes` as they go on a telnet line: every 0xFF twice.
std::string withTelnet(std::string_view bytes);

}  // namespace doorman::test
