// Shared by the fuzz targets: a property check that stops the run (so
// libFuzzer keeps the input as a crash) and a cursor that takes the input
// apart. Taking past the end gives zeros and empty text, never a failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "door/text.h"

#define FUZZ_CHECK(condition)                                         \
  ((condition) ? void()                                               \
               : ::doorman::fuzz::propertyFailed(#condition, __FILE__, \
                                                 __LINE__))

namespace doorman::fuzz {

[[noreturn]] inline void propertyFailed(const char* what, const char* file,
                                        int line) {
  std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line,
               what);
  std::abort();
}

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size)
      : bytes_(reinterpret_cast<const char*>(data), size) {}
  explicit Input(std::string_view bytes) : bytes_(bytes) {}

  std::uint8_t byte() {
    if (bytes_.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(bytes_.front());
    bytes_.remove_prefix(1);
    return b;
  }
  // Two bytes, low one first.
  std::uint16_t word() {
    const std::uint16_t low = byte();
    return static_cast<std::uint16_t>(low | byte() << 8);
  }
  std::string text(std::size_t n) {
    n = n < bytes_.size() ? n : bytes_.size();
    std::string t(bytes_.substr(0, n));
    bytes_.remove_prefix(n);
    return t;
  }
  // A text preceded by its one-byte length.
  std::string counted() { return text(byte()); }
  std::string rest() { return text(bytes_.size()); }

 private:
  std::string_view bytes_;
};

// Sizes for the reads of a file a reader is given: from single bytes to
// more than its buffer holds, so the buffer ends at every kind of place.
inline constexpr std::size_t kReadSizes[] = {1, 2, 3, 7, 64, 511, 4096,
                                             1 << 16};

// Puts kMaxText - 128 + `run` copies of the first byte in front of `file`
// (an empty one stays empty), so a line or field reaches the text limit
// from either side. Such files are read in pieces of 64 bytes or more
// (`sizeBits` picks one of the four), to keep the runs fast; `readSize`
// becomes that.
inline void stretchToTheLimit(std::string& file, std::uint8_t run,
                              unsigned sizeBits, std::size_t& readSize) {
  if (file.empty()) return;
  file.insert(0, kMaxText - 128 + run, file.front());
  readSize = kReadSizes[4 + (sizeBits & 3)];
}

// The parts of `whole` between occurrences of `separator`; always at least
// `count` parts (missing ones empty), the last one holding everything left.
inline std::vector<std::string> splitParts(std::string_view whole,
                                           std::string_view separator,
                                           std::size_t count) {
  std::vector<std::string> parts;
  while (parts.size() + 1 < count) {
    const std::size_t at = whole.find(separator);
    if (at == std::string_view::npos) break;
    parts.emplace_back(whole.substr(0, at));
    whole.remove_prefix(at + separator.size());
  }
  parts.emplace_back(whole);
  parts.resize(count);
  return parts;
}

}  // namespace doorman::fuzz
