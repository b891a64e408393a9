// An input file held in memory, for the door's logic and the benchmarks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "door/io/files.h"

namespace doorman::test {

// A file in memory. Reads answer at most `chunk` bytes each (small, uneven
// reads make a reader's buffer refill mid-token; the default answers as
// fully as a regular file does). Counts in `openCount`, when given, how many
// are open at once.
class MemoryFile : public InputFile {
 public:
  explicit MemoryFile(std::string data, int* openCount = nullptr,
                      std::size_t chunk = SIZE_MAX)
      : owned_(std::move(data)),
        data_(owned_),
        chunk_(chunk),
        openCount_(openCount) {
    if (openCount_) ++*openCount_;
  }
  // Reads `data` where it lies, which must outlive the file (a benchmark
  // then measures the reading, not a copy).
  struct Borrowed {};
  MemoryFile(Borrowed, std::string_view data)
      : data_(data), chunk_(SIZE_MAX), openCount_(nullptr) {}
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile() override {
    if (openCount_) --*openCount_;
  }
  std::size_t read(char* buffer, std::size_t n) override {
    n = std::min({n, data_.size() - pos_, chunk_});
    std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    return n;
  }
  std::size_t readAt(std::uint64_t offset, char* buffer,
                     std::size_t n) override {
    if (offset >= data_.size()) return 0;
    n = std::min<std::size_t>(n, data_.size() - offset);
    std::memcpy(buffer, data_.data() + offset, n);
    return n;
  }
  std::uint64_t size() override { return data_.size(); }

 private:
  std::string owned_;
  std::string_view data_;
  std::size_t pos_ = 0;
  std::size_t chunk_;
  int* openCount_;
};

}  // namespace doorman::test
