// A file held in memory, read as the door reads a host file.
#pragma once

#include <cstdint>
#include <string>

#include "door/io/files.h"

namespace doorman {

class MemoryInput : public InputFile {
 public:
  explicit MemoryInput(std::string bytes) : bytes_(std::move(bytes)) {}
  std::size_t read(char* buffer, std::size_t n) override;
  std::size_t readAt(std::uint64_t offset, char* buffer,
                     std::size_t n) override;
  std::uint64_t size() override { return bytes_.size(); }

 private:
  std::string bytes_;
  std::uint64_t pos_ = 0;
};

// Reads `file` from its current position to its end.
std::string readWhole(InputFile& file);

}  // namespace doorman
