/*
 * Pure arithmetic without state, where changing the precision or order of a stage can shift the
 * result by a second.
 */
#include "door/drain_estimate.h"

#include <cmath>
#include <cstdlib>

namespace doorman {

std::optional<std::int16_t> drainEstimate(std::int32_t byteLength,
                                          std::int32_t linkSpeed) {
  if (linkSpeed == 0) return std::nullopt;
  // Multiplied as unsigned because signed overflow would be undefined.
  const std::int32_t bits = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(byteLength) * 10u);
  constexpr long long kSingleLimit = 1 << 24;
  double quotient;
  if (std::llabs(bits) < kSingleLimit && std::llabs(linkSpeed) < kSingleLimit) {
    const float single =
        static_cast<float>(bits) / static_cast<float>(linkSpeed);
    quotient = single;
  } else {
    quotient = static_cast<double>(bits) / static_cast<double>(linkSpeed);
  }
  // 2304 bytes at 9600 give 2.4 + 1 = 3.4, so 3; 1440 bytes give 2.5, a tie that goes to 2.
  const double rounded = std::nearbyint(quotient + 1.0);
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) return std::nullopt;
  return static_cast<std::int16_t>(rounded);
}

}  // namespace doorman
