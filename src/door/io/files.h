// The host's file system as the door sees it: DOS-style paths ("C:\BBS\",
// upper-case 8.3 names) that the platform layer maps onto real files.
// Every operation that cannot be done throws Failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace doorman {

class InputFile {
 public:
  virtual ~InputFile() = default;  // closes the file
  // Reads up to n bytes at the current position; 0 at the physical end.
  virtual std::size_t read(char* buffer, std::size_t n) = 0;
  // Reads up to n bytes at `offset`; fewer where the file ends sooner.
  virtual std::size_t readAt(std::uint64_t offset, char* buffer,
                             std::size_t n) = 0;
  // The file's size in bytes as stored.
  virtual std::uint64_t size() = 0;
};

class Files {
 public:
  virtual ~Files() = default;
  // The directory search for one file: the last part of the path is a file
  // name without wild cards. Answers the name as stored, without the
  // directory, or empty text when there is no such ordinary file (a missing
  // directory answers empty too). A bad drive or a character that a file
  // name cannot hold is a failure.
  virtual std::string findFile(std::string_view dosPath) = 0;
  // Opens an existing ordinary file for reading only.
  virtual std::unique_ptr<InputFile> openRead(std::string_view dosPath) = 0;
  // Opens a file that other programs may hold open and write, taking no
  // lock and asking only for read access; creates it empty when it is
  // missing but its directory exists.
  virtual std::unique_ptr<InputFile> openShared(std::string_view dosPath) = 0;
};

}  // namespace doorman
