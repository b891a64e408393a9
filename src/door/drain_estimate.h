// How long the display file takes to reach the caller: size x 10 / speed
// + 1 whole seconds, the time the shutdown path lets the line drain.
#pragma once

#include <cstdint>
#include <optional>

namespace doorman {

// size x 10 is a wrapping 32-bit product; the quotient is single precision
// while both operands are below 2^24 in magnitude, else double; the 1 is
// added in double; the sum is rounded half to even. Empty for a `linkSpeed`
// of 0 (division by zero) and for a result outside the 16-bit range.
std::optional<std::int16_t> drainEstimate(std::int32_t byteLength,
                                          std::int32_t linkSpeed);

}  // namespace doorman
