// Preloaded into wine's processes by the COM port tests (LD_PRELOAD): it
// answers the modem-line requests for a pseudo-terminal, which has none,
// as a serial port with a modem would. TIOCMGET gives carrier (DCD), DSR
// and CTS while the other side (the test's master) is open, none once it
// has hung up, and the DTR and RTS last set; TIOCMSET, TIOCMBIS and
// TIOCMBIC set those two. Every other request, and every descriptor that
// is no pseudo-terminal, goes to the system's ioctl.
#include <dlfcn.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

int gLines = TIOCM_DTR | TIOCM_RTS;  // what the port was told to raise

bool isPseudoTerminal(int fd) {
  char link[64];
  char target[128];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  return std::strncmp(target, "/dev/pts/", 9) == 0;
}

bool otherSideOpen(int fd) {
  pollfd p{fd, 0, 0};
  return ::poll(&p, 1, 0) == 0 || (p.revents & POLLHUP) == 0;
}

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
  using Real = int (*)(int, unsigned long, ...);
  static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "ioctl"));
  va_list args;
  va_start(args, request);
  void* arg = va_arg(args, void*);
  va_end(args);
  const bool lines = request == TIOCMGET || request == TIOCMSET ||
                     request == TIOCMBIS || request == TIOCMBIC;
  if (!lines || !isPseudoTerminal(fd)) return real(fd, request, arg);
  int* value = static_cast<int*>(arg);
  const int settable = TIOCM_DTR | TIOCM_RTS;
  switch (request) {
    case TIOCMGET:
      *value = gLines |
               (otherSideOpen(fd) ? TIOCM_CAR | TIOCM_DSR | TIOCM_CTS : 0);
      break;
    case TIOCMSET:
      gLines = *value & settable;
      break;
    case TIOCMBIS:
      gLines |= *value & settable;
      break;
    default:
      gLines &= ~*value;
      break;
  }
  return 0;
}
