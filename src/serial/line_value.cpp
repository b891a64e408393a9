/*
 * Turns the text that names a line into a LineValue, and a LineValue into a description.
 * parseLineValue takes the options off the right end first, then matches the rest against stdio,
 * fd: and the connection prefixes; whatever fits none of them is a device path. A value that
 * cannot be used comes back as a fresh LineValue that holds just the problem text. Parsing opens
 * no line, so a path or descriptor that does not exist still parses.
 */
#include "serial/line_value.h"

#include <charconv>
#include <limits>
#include <string>
#include <utility>

#include "serial/connect_kind.h"

namespace doorman {

namespace {

constexpr std::string_view kStdio = "stdio";
constexpr std::string_view kFd = "fd:";

LineValue unusable(std::string problem) {
  LineValue line;
  line.problem = std::move(problem);
  return line;
}

std::string quoted(std::string_view text) { return inQuotes(text); }

// Takes ",telnet", ",utf8" and ",pace[=N]" off the end of `value`. For a
// path the words it does not know stay part of the path; for the other
// kinds they make the value unusable.
bool takeOptions(std::string_view& value, LineValue& line, bool strict,
                 std::string& problem) {
  // Works from the last comma leftwards, so options may come in any order:
  // "/dev/ttyS0,utf8,telnet" loses telnet, then utf8, and leaves "/dev/ttyS0".
  for (;;) {
    const std::size_t comma = value.rfind(',');
    if (comma == std::string_view::npos) return true;
    const std::string_view word = value.substr(comma + 1);
    const PaceWord pace = takePaceWord(word, line.pace, problem);
    if (pace == PaceWord::kBad) return false;
    if (pace == PaceWord::kTaken) {
      value = value.substr(0, comma);
      continue;
    }
    bool* flag = word == "telnet" ? &line.telnet
                 : word == "utf8" ? &line.utf8
                                  : nullptr;
    if (flag == nullptr) {
      // The first unknown word ends the search in a path, and everything to its left stays too: in
      // "/dev/a,utf8,b" the word b stops it, so utf8 is part of the path and sets no flag.
      if (!strict) return true;
      problem = word.empty() ? "an empty option after a comma"
                             : "unknown option " + quoted(word) +
                                   " (known: telnet, utf8, pace)";
      return false;
    }
    if (*flag) {
      problem = "the option " + quoted(word) + " is given twice";
      return false;
    }
    *flag = true;
    value = value.substr(0, comma);
  }
}

bool isKeyword(std::string_view head) {
  return head == kStdio || head.starts_with(kFd) ||
         connectKindOf(head) != nullptr;
}

// On failure the whole line is replaced, so options already read into it are dropped with it.
void parseDescriptor(std::string_view number, LineValue& line) {
  long long n = 0;
  if (number.empty()) {
    line = unusable("no descriptor number after fd:");
  } else if (!wholeNumber(number, 0, std::numeric_limits<int>::max(), n)) {
    line = unusable(quoted(number) + " is not a descriptor number");
  } else if (n < 3) {
    line = unusable("descriptor " + std::to_string(n) +
                    " is the door's own standard input, output or error "
                    "(use stdio for 0 and 1)");
  } else {
    line.kind = LineKind::kDescriptor;
    line.descriptor = static_cast<int>(n);
  }
}

void parseConnection(const ConnectKind& kind, std::string_view text,
                     LineValue& line) {
  // The parser may have filled in part of the line before it fails, hence the fresh value.
  std::string problem = kind.parse(text, line);
  if (!problem.empty()) {
    line = unusable(std::move(problem));
    return;
  }
  line.kind = LineKind::kConnection;
  // Set together with the kind, since describeLineValue calls through this pointer for a
  // connection.
  line.connect = &kind;
}

}  // namespace

std::string inQuotes(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// A whole number of decimal digits only, within [low, high].
bool wholeNumber(std::string_view text, long long low, long long high,
                 long long& value) {
  // Twelve digits fit a long long, so from_chars cannot overflow and its result needs no check.
  // Signs and spaces are refused, while leading zeros pass: "007" gives 7. A number outside the
  // range is still stored in `value`, so callers must look at the result first.
  if (text.empty() || text.size() > 12) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value >= low && value <= high;
}

LineValue parseLineValue(std::string_view value) {
  LineValue line;
  std::string problem;
  // Cut at the first comma, because strictness must be known before the options come off:
  // "stdio,foo" has the head "stdio" and is refused for its unknown option, not taken as a path.
  const std::string_view head = value.substr(0, value.find(','));
  std::string_view rest = value;
  if (!takeOptions(rest, line, isKeyword(head), problem)) {
    return unusable(problem);
  }
  // Reached by an empty value and by one of options alone, such as ",utf8".
  if (rest.empty()) return unusable("the value is empty");
  if (rest == kStdio) {
    line.kind = LineKind::kStdio;
  } else if (rest.starts_with(kFd)) {
    parseDescriptor(rest.substr(kFd.size()), line);
  } else if (const ConnectKind* kind = connectKindOf(rest)) {
    parseConnection(*kind, rest.substr(kind->prefix.size()), line);
  } else {
    line.kind = LineKind::kDevice;
    line.device = std::string(rest);
  }
  return line;
}

std::string describeLineValue(const LineValue& line) {
  std::string text;
  switch (line.kind) {
    case LineKind::kDevice:
      text = "the terminal device " + line.device;
      break;
    case LineKind::kStdio:
      text = "the door's standard input (receive) and output (send)";
      break;
    case LineKind::kDescriptor:
      text = "the inherited descriptor " + std::to_string(line.descriptor);
      break;
    case LineKind::kConnection:
      text = line.connect->describe(line);
      break;
    case LineKind::kUnusable:
      // Returns at once, so no option text follows the problem.
      return "unusable (no carrier): " + line.problem;
  }
  if (line.telnet) text += ", telnet";
  if (line.utf8) text += ", UTF-8 for the PC's high bytes";
  text += describePace(line.pace);
  return text;
}

}  // namespace doorman
