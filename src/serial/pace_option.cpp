/*
 * Picks the pace option out of a line value's words and settles its speed in two stages.
 * takePaceWord handles one word and leaves speed 0 for a bare pace; settlePace later replaces that
 * 0 with the connection speed or turns the whole value unusable. Both hold a speed to the same
 * limits, and describePace can word the option before or after settling.
 */
#include "serial/pace_option.h"

#include "serial/line_value.h"

namespace doorman {

namespace {

constexpr std::string_view kWord = "pace";

bool inRange(long long speed) {
  return speed >= kLowestPace && speed <= kHighestPace;
}

std::string rangeWords() {
  return "a speed from " + std::to_string(kLowestPace) + " to " +
         std::to_string(kHighestPace) + " bit/s";
}

}  // namespace

PaceWord takePaceWord(std::string_view word, PaceOption& pace,
                      std::string& problem) {
  if (!word.starts_with(kWord)) return PaceWord::kOther;
  std::string_view rest = word.substr(kWord.size());
  // A longer word such as "paced" is not this option: only the end or '=' may follow.
  if (!rest.empty() && !rest.starts_with('=')) return PaceWord::kOther;
  if (pace.on) {
    problem = "the option \"pace\" is given twice";
    return PaceWord::kBad;
  }
  std::int32_t speed = 0;
  if (!rest.empty()) {
    rest.remove_prefix(1);
    if (rest.empty()) {
      problem = "no speed after pace= (pace=N, N " + rangeWords() + ")";
      return PaceWord::kBad;
    }
    long long n = 0;
    if (!wholeNumber(rest, kLowestPace, kHighestPace, n)) {
      problem = "\"" + std::string(rest) + "\" after pace= is not " +
                rangeWords();
      return PaceWord::kBad;
    }
    speed = static_cast<std::int32_t>(n);
  }
  pace = {true, speed, false};
  return PaceWord::kTaken;
}

void settlePace(LineValue& line, std::int32_t linkSpeed) {
  // Speed 0 marks a bare pace, since pace=N is at least 50; a second call therefore changes
  // nothing.
  if (line.kind == LineKind::kUnusable || !line.pace.on ||
      line.pace.speed != 0) {
    return;
  }
  if (!inRange(linkSpeed)) {
    // A fresh LineValue is kUnusable, so the device, address and other options go too.
    line = LineValue{};
    line.problem = "pace takes the connection speed, " +
                   std::to_string(linkSpeed) + " bit/s, but needs " +
                   rangeWords();
    return;
  }
  line.pace.speed = linkSpeed;
  line.pace.fromConnection = true;
}

std::string describePace(const PaceOption& pace) {
  if (!pace.on) return {};
  if (pace.speed == 0) return ", paced at the connection speed";
  return ", paced at " + std::to_string(pace.speed) + " bit/s" +
         (pace.fromConnection ? " (the connection speed)" : "");
}

}  // namespace doorman
