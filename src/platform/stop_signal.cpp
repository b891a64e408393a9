/*
 * A stop is kept in two forms: a flag that raised() and check() read, and a byte in a pipe that
 * wakes waitFor out of poll. The handler reaches both through the process-wide variables, raise()
 * through the object's own members. Nothing here reads the byte back, so the pipe stays readable
 * and later waits throw HostStop as well.
 */
#include "platform/stop_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "door/failure.h"

namespace doorman {

namespace {

// The one piece of process-wide state: a signal handler can reach nothing
// else. The pipe's write end is set once by install(); the flag lets a
// check cost no system call.
volatile sig_atomic_t gStopWriteFd = -1;
volatile sig_atomic_t gStopRaised = 0;

// Only async-signal-safe work is done here. The flag is set before the write, so whoever the byte
// wakes already finds it set; errno is put back for the code that was interrupted.
extern "C" void onStopSignal(int) {
  const int saved = errno;
  gStopRaised = 1;
  const int fd = gStopWriteFd;
  if (fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(fd, &byte, 1);
  }
  errno = saved;
}

}  // namespace

std::int64_t monotonicUs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000000LL + ts.tv_nsec / 1000;
}

long long monotonicMs() { return monotonicUs() / 1000; }

StopSignal::StopSignal() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    readFd_ = fds[0];
    writeFd_ = fds[1];
  }
}

StopSignal::~StopSignal() {
  // Cleared before the close, so that a late signal cannot write into a descriptor number that has
  // been reused.
  if (gStopWriteFd == writeFd_) gStopWriteFd = -1;
  if (readFd_ >= 0) ::close(readFd_);
  if (writeFd_ >= 0) ::close(writeFd_);
}

void StopSignal::install() {
  installed_ = true;
  gStopWriteFd = writeFd_;
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked call returns at once
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, nullptr);
  sigaction(SIGQUIT, &ignore, nullptr);
  sigaction(SIGPIPE, &ignore, nullptr);
}

void StopSignal::raise() const {
  raised_ = true;
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(writeFd_, &byte, 1);
}

bool StopSignal::raised() const {
  return raised_ || (installed_ && gStopRaised != 0);
}

void StopSignal::check() const {
  if (raised()) throw HostStop();
}

int waitFor(const StopSignal& stop, pollfd* fds, nfds_t count,
            int timeoutMs) {
  std::vector<pollfd> all(fds, fds + count);
  // The stop pipe goes last, which keeps the caller's entries at indexes 0 to count - 1.
  all.push_back({stop.fd(), POLLIN, 0});
  const long long deadline = monotonicMs() + timeoutMs;
  for (;;) {
    int left = timeoutMs;
    if (timeoutMs >= 0) left = static_cast<int>(std::max(0LL, deadline - monotonicMs()));
    int n = ::poll(all.data(), all.size(), left);
    if (n < 0 && errno == EINTR) {
      stop.check();
      continue;
    }
    if (all.back().revents & POLLIN) throw HostStop();
    for (nfds_t i = 0; i < count; ++i) fds[i].revents = all[i].revents;
    return n < 0 ? 0 : n;
  }
}

}  // namespace doorman
