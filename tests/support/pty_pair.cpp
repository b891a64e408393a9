/*
 * Opens a pseudo-terminal's master and unlocks its slave, whose path another process can then
 * open. Input, output and settings all pass through the master, so they work only until hangUp
 * closes it.
 */
#include "support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "support/descriptor_io.h"

namespace doorman::test {

PtyPair::PtyPair() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    throw std::runtime_error("posix_openpt");
  }
  char name[128];
  if (::ptsname_r(master_, name, sizeof name) != 0) {
    throw std::runtime_error("ptsname");
  }
  slavePath_ = name;
}

PtyPair::~PtyPair() {
  if (slave_ >= 0) ::close(slave_);
  // Does nothing when the test has hung up already, because hangUp leaves -1 behind.
  hangUp();
}

int PtyPair::openSlave() {
  // Later calls return the same descriptor, which the destructor closes, so callers must not close
  // it.
  if (slave_ < 0) {
    slave_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) throw std::runtime_error("open " + slavePath_);
  }
  return slave_;
}

termios PtyPair::settings() const {
  termios t{};
  if (::tcgetattr(master_, &t) != 0) throw std::runtime_error("tcgetattr");
  return t;
}

std::string PtyPair::read(std::size_t count, int quietMs) {
  return readSome(master_, count, quietMs);
}

void PtyPair::write(const std::string& bytes) { writeAll(master_, bytes); }

void PtyPair::hangUp() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

bool sameSettings(const termios& a, const termios& b) {
  // The fields are compared one by one because comparing the raw structures would also take in
  // padding bytes.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

}  // namespace doorman::test
