// Texts are byte strings in the PC's 8-bit character set, never converted,
// of at most kMaxText bytes; a result that would be longer is a failure.
#pragma once

#include <cstddef>
#include <string>

namespace doorman {

using Text = std::string;

inline constexpr std::size_t kMaxText = 32767;

// Throws Failure when a text of `length` bytes could not be held.
void checkTextLength(std::size_t length);

}  // namespace doorman
