/*
 * Splits a DOS path in one pass over its text, without looking at the disk, and checks single
 * names separately: parsing accepts characters that isValidFileName refuses.
 */
#include "platform/dos_path.h"

#include <string_view>

namespace doorman {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char toUpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr std::string_view kForbidden = "\"*+,/:;<=>?[\\]|";

}  // namespace

std::string_view DosPath::fileName() const {
  if (endsInSeparator || components.empty()) return {};
  return components.back();
}

DosPath parseDosPath(std::string_view path) {
  DosPath result;
  // No separator need follow the drive: "c:X.ANS" gives drive 'C', not absolute, components
  // {"X.ANS"}.
  if (path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == ':') {
    result.drive = toUpperAscii(path[0]);
    path.remove_prefix(2);
  }
  result.absolute = !path.empty() && isSeparator(path.front());
  result.endsInSeparator = !path.empty() && isSeparator(path.back());
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = start;
    while (end < path.size() && !isSeparator(path[end])) ++end;
    if (end > start) {
      result.components.emplace_back(path.substr(start, end - start));
    }
    // After the last component this is one past the path's size, which the loop condition catches
    // before substr.
    start = end + 1;
  }
  return result;
}

bool isValidFileName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    // Without the cast, bytes 0x80-0xFF would be negative where char is signed and be refused as
    // control bytes.
    if (static_cast<unsigned char>(c) < 0x20) return false;
    if (kForbidden.find(c) != std::string_view::npos) return false;
  }
  return true;
}

}  // namespace doorman
