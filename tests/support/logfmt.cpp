/*
 * Takes a line apart in one pass from left to right, then checks for the required keys; one
 * malformed pair rejects the whole line.
 */
#include "support/logfmt.h"

namespace doorman::test {

std::optional<std::map<std::string, std::string>> parseLogfmt(
    const std::string& line) {
  std::map<std::string, std::string> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    const std::size_t eq = line.find('=', i);
    if (eq == std::string::npos || eq == i) return std::nullopt;
    const std::string key = line.substr(i, eq - i);
    if (key.find(' ') != std::string::npos) return std::nullopt;
    std::string value;
    i = eq + 1;
    if (i < line.size() && line[i] == '"') {
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        // A backslash makes the next character literal, so an escaped quote does not end the
        // value.
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        value += line[i];
      }
      if (i >= line.size()) return std::nullopt;
      ++i;
    } else {
      while (i < line.size() && line[i] != ' ') value += line[i++];
    }
    // One space may end the line, but a second in a row lands in the next key and is rejected.
    if (i < line.size() && line[i++] != ' ') return std::nullopt;
    fields[key] = value;
  }
  for (const char* key : {"time", "pid", "record", "port", "file", "result",
                          "lines", "bytes", "seconds"}) {
    if (!fields.count(key)) return std::nullopt;
  }
  return fields;
}

}  // namespace doorman::test
