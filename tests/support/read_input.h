// An input file read to its end in small reads, so that several are
// needed: how the tests of each system's host files read one.
#pragma once

#include <string>

#include "door/io/files.h"

namespace doorman::test {

inline std::string readAll(InputFile& file) {
  std::string bytes;
  char buffer[7];
  while (std::size_t n = file.read(buffer, sizeof buffer)) {
    bytes.append(buffer, n);
  }
  return bytes;
}

}  // namespace doorman::test
