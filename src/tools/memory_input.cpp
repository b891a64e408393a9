/*
 * Serves bytes held in memory through the door's file interface: read() is readAt() at a position
 * it then moves on, and readWhole() drains an InputFile in pieces until a read gives 0.
 */
#include "tools/memory_input.h"

#include <algorithm>
#include <cstring>

namespace doorman {

std::size_t MemoryInput::read(char* buffer, std::size_t n) {
  const std::size_t got = readAt(pos_, buffer, n);
  pos_ += got;
  return got;
}

std::size_t MemoryInput::readAt(std::uint64_t offset, char* buffer,
                                std::size_t n) {
  // Returning here at or past the end also keeps the subtraction below from wrapping round.
  if (offset >= bytes_.size()) return 0;
  const std::size_t got = std::min<std::uint64_t>(n, bytes_.size() - offset);
  std::memcpy(buffer, bytes_.data() + offset, got);
  return got;
}

std::string readWhole(InputFile& file) {
  std::string bytes;
  char buffer[8192];
  while (std::size_t got = file.read(buffer, sizeof buffer)) {
    bytes.append(buffer, got);
  }
  return bytes;
}

}  // namespace doorman
