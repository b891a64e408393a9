// Reading and writing a descriptor that the test holds (a pseudo-terminal's
// master, a socket's end) as the caller on the other side of the door.
#pragma once

#include <cstddef>
#include <string>

namespace doorman::test {

// Reads what arrives on `fd` until `count` bytes came, nothing came for
// `quietMs`, or the other side is gone.
std::string readSome(int fd, std::size_t count, int quietMs);

// Writes all of `bytes`; throws std::runtime_error when `fd` refuses them.
void writeAll(int fd, const std::string& bytes);

}  // namespace doorman::test
