// The ",pace" and ",pace=N" option on the value of DOORMAN_COM<n>: the
// caller's line sends no faster than 10 bits a byte at a speed, as a modem
// line at that speed would (line_pacer.h does the pacing). ",pace" takes
// the connection speed the drop file gives (linkSpeed, the speed of the
// drain estimate), ",pace=N" its own N bit/s. Either speed must be 50 to
// 4,000,000 bit/s; any other makes the value unusable. Pure text work.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace doorman {

struct LineValue;

struct PaceOption {
  bool on = false;
  // ",pace=N": N. ",pace": 0 until settlePace puts the connection speed
  // here and sets fromConnection.
  std::int32_t speed = 0;
  bool fromConnection = false;
  bool operator==(const PaceOption&) const = default;
};

inline constexpr std::int32_t kLowestPace = 50;
inline constexpr std::int32_t kHighestPace = 4000000;

enum class PaceWord { kOther, kTaken, kBad };

// Takes one option word of a line value: "pace" or "pace=N" sets `pace`
// (kTaken); a bad N, or the option given twice, says why in `problem`
// (kBad); any other word is left alone (kOther).
PaceWord takePaceWord(std::string_view word, PaceOption& pace,
                      std::string& problem);

// Puts the connection speed in place of ",pace"'s missing N, or makes the
// value unusable when that speed is outside 50 to 4,000,000 bit/s. Values
// without the option, and unusable ones, stay as they are.
void settlePace(LineValue& line, std::int32_t linkSpeed);

// ", paced at ..." for a value's description; empty without the option.
std::string describePace(const PaceOption& pace);

}  // namespace doorman
