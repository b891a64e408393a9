// Facts about a display file as a whole that explain what the door does
// with it: line ends, dropped 0x00 bytes, the end of text at a Ctrl-Z and a
// SAUCE record behind it, and how many lines the door's own reader takes.
// The file is streamed, so a screen of any size is looked at in little
// memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "door/io/files.h"

namespace doorman {

struct Sauce {
  std::string title;
  std::string author;
  std::string group;
};

struct FileFacts {
  std::uint64_t size = 0;
  std::uint64_t crCount = 0;     // in the data the door reads
  std::uint64_t lfCount = 0;
  std::uint64_t zeroBytes = 0;   // 0x00 bytes the reader drops
  std::optional<std::uint64_t> ctrlZ;  // offset of the first 0x1A
  std::optional<Sauce> sauce;
  long lines = 0;          // lines the reader takes
  bool linesComplete = true;  // false: the reader stopped at a failure
};

// Reads the file at `dosPath` twice: once for its bytes, once through the
// door's line reader. Throws Failure when it cannot be read.
FileFacts fileFacts(Files& files, std::string_view dosPath);

}  // namespace doorman
