// Facts about a display file as a whole that explain what the door does
// with it: line ends, dropped 0x00 bytes, the end of text at a Ctrl-Z and a
// SAUCE record behind it, and how many lines the door's own reader takes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace doorman {

struct Sauce {
  std::string title;
  std::string author;
  std::string group;
};

struct FileFacts {
  std::size_t size = 0;
  std::size_t crCount = 0;     // in the data the door reads
  std::size_t lfCount = 0;
  std::size_t zeroBytes = 0;   // 0x00 bytes the reader drops
  std::optional<std::size_t> ctrlZ;  // offset of the first 0x1A
  std::optional<Sauce> sauce;
  long lines = 0;          // lines the reader takes
  bool linesComplete = true;  // false: the reader stopped at a failure
};

// `bytes` are the whole file as stored.
FileFacts fileFacts(const std::string& bytes);

}  // namespace doorman
