/*
 * Moves bytes over a descriptor in loops, because one read or write may handle only part of what
 * was asked.
 */
#include "support/descriptor_io.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace doorman::test {

std::string readSome(int fd, std::size_t count, int quietMs) {
  std::string got;
  while (got.size() < count) {
    pollfd p{fd, POLLIN, 0};
    // The quiet time starts again after each chunk, so a slow but steady sender is not cut off.
    if (::poll(&p, 1, quietMs) <= 0) break;
    char buffer[65536];
    const ssize_t n =
        ::read(fd, buffer, std::min(sizeof buffer, count - got.size()));
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

void writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("write to the caller's side");
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace doorman::test
