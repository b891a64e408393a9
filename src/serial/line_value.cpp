#include "serial/line_value.h"

#include <charconv>
#include <limits>
#include <string>
#include <utility>

namespace doorman {

namespace {

constexpr std::string_view kStdio = "stdio";
constexpr std::string_view kFd = "fd:";
constexpr std::string_view kTcp = "tcp:";

LineValue unusable(std::string problem) {
  LineValue line;
  line.problem = std::move(problem);
  return line;
}

std::string quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// A whole number of decimal digits only, within [low, high].
bool wholeNumber(std::string_view text, long long low, long long high,
                 long long& value) {
  if (text.empty() || text.size() > 12) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value >= low && value <= high;
}

// Takes ",telnet", ",utf8" and ",pace[=N]" off the end of `value`. For a
// path the words it does not know stay part of the path; for the other
// kinds they make the value unusable.
bool takeOptions(std::string_view& value, LineValue& line, bool strict,
                 std::string& problem) {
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
  return head == kStdio || head.starts_with(kFd) || head.starts_with(kTcp);
}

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

void parseTcp(std::string_view address, LineValue& line) {
  std::string_view host;
  std::string_view port;
  if (address.starts_with('[')) {
    const std::size_t close = address.find(']');
    if (close == std::string_view::npos) {
      line = unusable("the IPv6 address has no closing bracket");
      return;
    }
    host = address.substr(1, close - 1);
    const std::string_view rest = address.substr(close + 1);
    if (!rest.starts_with(':')) {
      line = unusable("no port after the address (tcp:HOST:PORT)");
      return;
    }
    port = rest.substr(1);
  } else {
    const std::size_t colon = address.find(':');
    if (colon == std::string_view::npos) {
      line = unusable("no port after the host (tcp:HOST:PORT)");
      return;
    }
    host = address.substr(0, colon);
    port = address.substr(colon + 1);
    if (port.find(':') != std::string_view::npos) {
      line = unusable("an IPv6 address goes in brackets (tcp:[::1]:PORT)");
      return;
    }
  }
  if (host.empty()) {
    line = unusable("no host before the port (tcp:HOST:PORT)");
    return;
  }
  for (const char c : host) {
    if (static_cast<unsigned char>(c) <= ' ' || c == '[' || c == ']' ||
        c == '/') {
      line = unusable("the host " + quoted(host) +
                      " holds a character no host name has");
      return;
    }
  }
  long long n = 0;
  if (!wholeNumber(port, 1, 65535, n)) {
    line = unusable(port.empty()
                        ? "no port after the host (tcp:HOST:PORT)"
                        : quoted(port) + " is not a port from 1 to 65535");
    return;
  }
  line.kind = LineKind::kTcp;
  line.host = std::string(host);
  line.port = static_cast<int>(n);
}

}  // namespace

LineValue parseLineValue(std::string_view value) {
  LineValue line;
  std::string problem;
  const std::string_view head = value.substr(0, value.find(','));
  std::string_view rest = value;
  if (!takeOptions(rest, line, isKeyword(head), problem)) {
    return unusable(problem);
  }
  if (rest.empty()) return unusable("the value is empty");
  if (rest == kStdio) {
    line.kind = LineKind::kStdio;
  } else if (rest.starts_with(kFd)) {
    parseDescriptor(rest.substr(kFd.size()), line);
  } else if (rest.starts_with(kTcp)) {
    parseTcp(rest.substr(kTcp.size()), line);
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
    case LineKind::kTcp: {
      const bool v6 = line.host.find(':') != std::string::npos;
      text = "a TCP connection to " + (v6 ? "[" + line.host + "]" : line.host) +
             " port " + std::to_string(line.port);
      break;
    }
    case LineKind::kUnusable:
      return "unusable (no carrier): " + line.problem;
  }
  if (line.telnet) text += ", telnet";
  if (line.utf8) text += ", UTF-8 for the PC's high bytes";
  text += describePace(line.pace);
  return text;
}

}  // namespace doorman
