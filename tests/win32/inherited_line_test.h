// The child side of inherited_line_test.cpp: this test program started
// again as the door, with its line's value after kChildFlag.
#pragma once

#include <string>

namespace doorman::test {

inline constexpr const char* kChildFlag = "--line-child";

// Opens the link on `value`, sends a prompt, waits for a key and answers
// it; the exit code says how it went.
int runLineChild(const std::string& value);

}  // namespace doorman::test
