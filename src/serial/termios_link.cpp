#include "serial/termios_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "door/failure.h"

namespace doorman {

namespace {

constexpr std::size_t kChunk = 64 * 1024;  // bytes per write
constexpr std::size_t kGather = 4096;      // bytes held on a pseudo-terminal
constexpr int kTickMs = 55;                // longest sleep between checks
constexpr int kBitsPerByte = 10;           // start, 8 data, stop

// --- The termios layer: each function is a call or two on the device. ---

int openDevice(const std::string& path) {
  if (path.empty()) return -1;
  return ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

std::optional<speed_t> standardSpeed(std::int32_t rate) {
  static constexpr std::pair<std::int32_t, speed_t> kSpeeds[] = {
      {50, B50},           {75, B75},           {110, B110},
      {134, B134},         {150, B150},         {200, B200},
      {300, B300},         {600, B600},         {1200, B1200},
      {1800, B1800},       {2400, B2400},       {4800, B4800},
      {9600, B9600},       {19200, B19200},     {38400, B38400},
      {57600, B57600},     {115200, B115200},   {230400, B230400},
      {460800, B460800},   {500000, B500000},   {576000, B576000},
      {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
      {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000},
      {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
  };
  for (const auto& [bps, speed] : kSpeeds) {
    if (bps == rate) return speed;
  }
  return std::nullopt;
}

// Raw bytes both ways, VMIN 1 / VTIME 0. CLOCAL stays on: the door watches
// DCD itself and the kernel must not hang the line up under it. A rate of
// 0 or less keeps the rate and the character format.
bool makeRaw(int fd, std::int32_t portSpeed, bool ctsFlow) {
  termios t;
  if (::tcgetattr(fd, &t) != 0) return false;
  t.c_iflag &= ~(IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR |
                 IGNCR | ICRNL | IUCLC | IXON | IXANY | IXOFF | IMAXBEL);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN |
                 XCASE | TOSTOP);
  t.c_cflag |= CREAD | CLOCAL;
  if (ctsFlow) {
    t.c_cflag |= CRTSCTS;
  } else {
    t.c_cflag &= ~CRTSCTS;
  }
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  const std::optional<speed_t> speed = standardSpeed(portSpeed);
  if (portSpeed > 0) {
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    t.c_cflag |= CS8;
    if (speed) {
      t.c_cflag &= ~CIBAUD;  // input follows the output rate
      ::cfsetospeed(&t, *speed);
      ::cfsetispeed(&t, *speed);
    }
  }
  if (::tcsetattr(fd, TCSANOW, &t) != 0) return false;
  if (portSpeed > 0 && !speed) {
    return setPortRate(fd, static_cast<std::uint32_t>(portSpeed));
  }
  return true;
}

bool readModemLines(int fd, int& lines) {
  return ::ioctl(fd, TIOCMGET, &lines) == 0;
}

void raiseDtrRts(int fd) {
  const int lines = TIOCM_DTR | TIOCM_RTS;
  ::ioctl(fd, TIOCMBIS, &lines);
}

void writeModemLines(int fd, int lines) { ::ioctl(fd, TIOCMSET, &lines); }

// A pseudo-terminal whose other side closed (or a device gone) says so.
bool hungUp(int fd) {
  pollfd p{fd, 0, 0};
  if (::poll(&p, 1, 0) < 0) return false;
  return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// Carrier detect on a device with modem lines.
bool dcdUp(int fd) {
  int lines = 0;
  return readModemLines(fd, lines) && (lines & TIOCM_CD) != 0;
}

// Bytes still in the device's output queue; 0 when it keeps none.
int outputQueued(int fd) {
  int queued = 0;
  if (::ioctl(fd, TIOCOUTQ, &queued) != 0) return 0;
  return queued;
}

}  // namespace

std::string portDevice(const Environment& env, int commPort,
                       const std::string& hostLine) {
  if (commPort < 1) return {};
  if (env) {
    if (auto path = env("DOORMAN_COM" + std::to_string(commPort))) {
      return *path;
    }
  }
  if (!hostLine.empty()) return hostLine;
  return "/dev/ttyS" + std::to_string(commPort - 1);
}

TermiosLink::TermiosLink(Environment env, const StopSignal& stop)
    : env_(std::move(env)), stop_(stop) {}

TermiosLink::~TermiosLink() { close(); }

void TermiosLink::open(const LineRequest& request) {
  close();
  const int fd =
      openDevice(portDevice(env_, request.commPort, request.hostLine));
  if (fd < 0) return;
  // Not a terminal (or one the kernel will not describe): no carrier.
  if (!readPortSettings(fd, saved_)) {
    ::close(fd);
    return;
  }
  fd_ = fd;
  modemLines_ = readModemLines(fd_, savedLines_);
  makeRaw(fd_, request.portSpeed, request.ctsFlow);
  if (modemLines_) raiseDtrRts(fd_);
  rate_ = portRate(fd_).output;
}

void TermiosLink::setCarrierWatch(int /*mode*/) { watching_ = true; }

bool TermiosLink::carrier() const {
  if (fd_ < 0 || lost_) return false;
  // A pseudo-terminal's hang-up shows in the next write or wait on it.
  return !modemLines_ || dcdUp(fd_);
}

void TermiosLink::watchCarrier() const {
  if (watching_ && !carrier()) throw CarrierLost();
}

void TermiosLink::send(std::string_view bytes) {
  if (bytes.empty()) return;
  watchCarrier();
  if (fd_ < 0) return;
  if (!modemLines_) {
    // Nothing paces a pseudo-terminal: lines are gathered and written
    // together, which costs the kernel far less than a write per line.
    if (pending_.empty() && bytes.size() >= kGather) {
      writeAll(bytes);
      return;
    }
    pending_.append(bytes);
    if (pending_.size() >= kGather) writePending();
    return;
  }
  writeAll(bytes);
  drain();
}

void TermiosLink::flush() {
  watchCarrier();
  if (fd_ >= 0) writePending();
}

void TermiosLink::writePending() {
  if (pending_.empty()) return;
  struct Done {
    std::string& bytes;
    ~Done() { bytes.clear(); }  // sent or dropped, never sent twice
  } done{pending_};
  writeAll(pending_);
}

void TermiosLink::writeAll(std::string_view bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    stop_.check();
    const std::size_t count = std::min(kChunk, bytes.size() - sent);
    const ssize_t n = ::write(fd_, bytes.data() + sent, count);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      if (sent < bytes.size()) watchCarrier();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // The tick limit lets a dropped DCD be seen while the line is held.
      pollfd p{fd_, POLLOUT, 0};
      waitFor(stop_, &p, 1, kTickMs);
      if (p.revents & (POLLHUP | POLLERR)) lost_ = true;
      watchCarrier();
      continue;
    }
    // EIO: the other side hung up. Any other failure ends the line too.
    lost_ = true;
    watchCarrier();
    return;
  }
}

// Waits until the bytes have left the device, a tick at most per sleep.
void TermiosLink::drain() {
  for (int queued = outputQueued(fd_); queued > 0; queued = outputQueued(fd_)) {
    int ms = kTickMs;
    if (rate_ > 0) {
      const long long need = 1000LL * kBitsPerByte * queued / rate_ + 1;
      ms = static_cast<int>(std::min<long long>(need, kTickMs));
    }
    waitFor(stop_, nullptr, 0, ms);
    watchCarrier();
  }
}

bool TermiosLink::fill() {
  if (head_ < tail_) return true;
  head_ = tail_ = 0;
  if (fd_ < 0) return false;
  const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
  if (n < 0 && errno == EIO && !modemLines_) lost_ = true;  // hung up
  if (n <= 0) return false;
  tail_ = static_cast<std::size_t>(n);
  return true;
}

bool TermiosLink::poll(int waitMs) {
  // The pause is no hot path: a hang-up is looked for before the bytes
  // that may still wait, so that carrier loss wins over them.
  if (fd_ >= 0 && !modemLines_ && !lost_ && hungUp(fd_)) lost_ = true;
  flush();  // what was sent goes out before the door waits
  if (fill() || waitMs == 0) return head_ < tail_;
  if (fd_ < 0 || lost_) {
    // A hung-up line would report POLLHUP at once: sleep the time instead.
    waitFor(stop_, nullptr, 0, waitMs);
    return false;
  }
  pollfd p{fd_, POLLIN, 0};
  waitFor(stop_, &p, 1, waitMs);
  if (!modemLines_ && (p.revents & POLLHUP)) lost_ = true;
  watchCarrier();
  return fill();
}

std::uint8_t TermiosLink::readByte() {
  if (!fill()) return 0;
  return buffer_[head_++];
}

void TermiosLink::close() {
  if (fd_ < 0) return;
  // After a hang-up the device refuses these; nothing more can be done.
  if (modemLines_) keepLinesOnClose(saved_);
  writePortSettings(fd_, saved_);
  if (modemLines_) writeModemLines(fd_, savedLines_);
  ::close(fd_);
  fd_ = -1;
  lost_ = false;
  pending_.clear();
  modemLines_ = false;
  head_ = tail_ = 0;
  rate_ = 0;
}

}  // namespace doorman
