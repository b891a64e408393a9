/*
 * Owns both ends of a pipe; an end set to -1 is already closed, so a test may close either early.
 */
#include "support/pipe.h"

#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace doorman::test {

Pipe::Pipe() {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe");
  in = fds[0];
  out = fds[1];
}

Pipe::~Pipe() {
  closeIn();
  closeOut();
}

void Pipe::closeIn() {
  if (in >= 0) ::close(in);
  in = -1;
}

void Pipe::closeOut() {
  if (out >= 0) ::close(out);
  out = -1;
}

void Pipe::type(std::string_view bytes) {
  while (!bytes.empty()) {
    // A write may take only part of the bytes; the loop sends the rest.
    const ssize_t n = ::write(out, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("pipe write");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace doorman::test
