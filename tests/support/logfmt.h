// The run log's lines as a test reads them back.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace doorman::test {

// A run log line (logfmt, without its new line) taken apart; empty when it
// is not well-formed or lacks a key that every line has.
std::optional<std::map<std::string, std::string>> parseLogfmt(
    const std::string& line);

}  // namespace doorman::test
