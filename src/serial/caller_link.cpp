#include "serial/caller_link.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "door/failure.h"
#include "serial/connect_kind.h"
#include "serial/line_wait.h"
#include "serial/port_device.h"

namespace doorman {

namespace {

constexpr std::size_t kChunk = 64 * 1024;  // bytes per write
constexpr std::size_t kGather = 4096;      // bytes held on a pseudo-terminal
constexpr std::size_t kStreamGather = 64 * 1024;  // on a socket or pipe
constexpr int kTickMs = 55;                // longest sleep between checks
constexpr int kDcdCheckMs = 1000;           // longest wait between DCD looks
constexpr int kBitsPerByte = 10;           // start, 8 data, stop

}  // namespace

CallerLink::CallerLink(Environment env, const StopSignal& stop,
                       ConsoleClaim* claim, const TerminalCalls& calls)
    : env_(std::move(env)), stop_(stop), claim_(claim), calls_(calls) {}

CallerLink::~CallerLink() { close(); }

void CallerLink::open(const LineRequest& request) {
  close();
  const LineValue line = requestedLine(env_, request);
  coding_ = {line.utf8, line.telnet};
  device_ = line.kind == LineKind::kDevice;
  // The claim stays for the run.
  if (claim_) *claim_ = consoleClaimOf(line.kind);
  switch (line.kind) {
    case LineKind::kDevice: {
      const int fd = openPath(line.device);
      if (fd >= 0) openChannel({fd, true, false, true});
      break;
    }
    case LineKind::kStdio:
      openStandardIo();
      break;
    case LineKind::kDescriptor:
      openChannel(adoptDescriptor(line.descriptor));
      break;
    case LineKind::kConnection:
      openChannel(line.connect->connect(line, stop_));
      break;
    case LineKind::kUnusable:
      break;
  }
  if (!in_.ok()) return;
  // Terminals: raw, as a device; a line that refuses it has no carrier.
  if (in_.terminal && !holdTerminal(held_[0], in_.fd, request)) {
    close();
    return;
  }
  if (out_.terminal && out_.fd != in_.fd && !sameTerminal(in_, out_) &&
      !holdTerminal(held_[1], out_.fd, request)) {
    close();
    return;
  }
  stream_ = !in_.terminal && !out_.terminal;
  // Nothing paces a pseudo-terminal, a socket or a pipe but ",pace": lines
  // are gathered and written together. Modem lines pace a device.
  sender_.reset(coding_, stream_ ? kStreamGather : kGather, modemLines_,
                line.pace.on ? line.pace.speed : 0);
  if (modemLines_) raiseDtrRts(calls_, in_.fd);
  if (held_[0].fd >= 0) rate_ = portRate(calls_, in_.fd).output;
}

void CallerLink::openChannel(Channel channel) {
  in_ = channel;
  out_ = channel;
}

void CallerLink::openStandardIo() {
  in_ = adoptDescriptor(STDIN_FILENO);
  if (!in_.ok()) return;
  Channel out = adoptDescriptor(STDOUT_FILENO);
  if (!out.ok()) {
    releaseChannel(in_);
    return;
  }
  // One terminal (or socket) both ways is used through one descriptor.
  if (sameTerminal(in_, out)) {
    releaseChannel(out);
    out = in_;
  }
  out_ = out;
}

bool CallerLink::holdTerminal(Held& held, int fd, const LineRequest& request) {
  // Not a terminal (or one the kernel will not describe): no carrier.
  if (!readSettings(calls_, fd, held.saved)) return false;
  held.fd = fd;
  if (&held == &held_[0]) modemLines_ = readModemLines(calls_, fd, savedLines_);
  if (!makeRaw(calls_, fd, request.portSpeed, request.ctsFlow)) {
    // The settings may be half applied: put them back now.
    writeSettings(calls_, fd, held.saved);
    held.fd = -1;
    modemLines_ = false;
    return false;
  }
  return true;
}

void CallerLink::setCarrierWatch(int /*mode*/) { watching_ = true; }

bool CallerLink::carrier() const {
  if (!in_.ok() || lost_) return false;
  // A pseudo-terminal's hang-up shows in the next write or wait on it.
  return !modemLines_ || dcdUp(calls_, in_.fd);
}

void CallerLink::watchCarrier() const {
  if (watching_ && !carrier()) throw CarrierLost();
}

bool CallerLink::hungUp() const {
  return doorman::hungUp(in_.fd, in_.socket) ||
         (out_.fd != in_.fd && doorman::hungUp(out_.fd));
}

void CallerLink::send(std::string_view bytes) {
  if (bytes.empty()) return;
  watchCarrier();
  if (in_.ok()) sender_.send(bytes, *this);
}

void CallerLink::sendLines(std::string_view lines) {
  if (!sender_.takesRuns()) {
    SerialLink::sendLines(lines);  // paced line by line
    return;
  }
  if (lines.empty()) return;
  watchCarrier();
  if (in_.ok()) sender_.sendLines(lines, *this);
}

void CallerLink::flush() {
  watchCarrier();
  if (in_.ok()) sender_.outbox().writeOut(*this);
}

std::size_t CallerLink::writeAll(std::string_view bytes, int limitMs) {
  const long long deadline = limitMs < 0 ? 0 : monotonicMs() + limitMs;
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    stop_.check();
    const std::size_t count = std::min(kChunk, bytes.size() - sent);
    const ssize_t n = sendSome(out_, bytes.data() + sent, count);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      if (sent < bytes.size()) watchCarrier();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The tick limit lets a dropped DCD be seen while the line is held.
      int ms = kTickMs;
      if (limitMs >= 0) {
        const long long left = deadline - monotonicMs();
        if (left <= 0) return sent;
        ms = static_cast<int>(std::min<long long>(left, kTickMs));
      }
      pollfd p{out_.fd, POLLOUT, 0};
      waitFor(stop_, &p, 1, ms);
      if (p.revents & (POLLHUP | POLLERR)) lost_ = true;
      watchCarrier();
      continue;
    }
    // EIO: the other side hung up; EPIPE, ECONNRESET: the caller's side
    // is gone. Any other failure ends the line too.
    lost_ = true;
    watchCarrier();
    return sent;
  }
  return sent;
}

// Waits until the bytes have left the device, a tick at most per sleep.
void CallerLink::drain() {
  const int fd = out_.fd;
  for (int queued = outputQueued(calls_, fd); queued > 0;
       queued = outputQueued(calls_, fd)) {
    int ms = kTickMs;
    if (rate_ > 0) {
      const long long need = 1000LL * kBitsPerByte * queued / rate_ + 1;
      ms = static_cast<int>(std::min<long long>(need, kTickMs));
    }
    waitFor(stop_, nullptr, 0, ms);
    watchCarrier();
  }
}

std::int64_t CallerLink::nowUs() { return monotonicUs(); }

void CallerLink::write(std::string_view bytes) { writeAll(bytes, -1); }

void CallerLink::sleepUntil(std::int64_t untilUs) {
  // A line already hung up would wake the sleep at once: it sleeps the
  // time instead.
  const Channel none;
  if (!sleepOnLine(stop_, lost_ ? none : in_, lost_ ? none : out_, untilUs)) {
    lost_ = true;
  }
  watchCarrier();
}

bool CallerLink::fill() {
  while (head_ == tail_) {
    head_ = tail_ = 0;
    if (!in_.ok()) return false;
    const ssize_t n = receiveSome(in_, buffer_, sizeof buffer_);
    if (n < 0 && errno == EIO && !modemLines_) lost_ = true;  // hung up
    if (stream_ && (n == 0 || (n < 0 && errno != EAGAIN &&
                               errno != EWOULDBLOCK && errno != EINTR))) {
      lost_ = true;  // the end of input, or the line failed
    }
    if (n <= 0) return false;
    tail_ = static_cast<std::size_t>(n);
    // A telnet command is no key: only its data bytes are kept.
    if (coding_.telnet) tail_ = telnet_.filter(buffer_, tail_);
  }
  return true;
}

bool CallerLink::poll(int waitMs) {
  // The pause is no hot path: a hang-up is looked for before the bytes
  // that may still wait, so that carrier loss wins over them.
  if (in_.ok() && !modemLines_ && !lost_ && hungUp()) lost_ = true;
  // What was sent goes out before the door waits; on a line other than a
  // device, within the wait's own time.
  watchCarrier();
  if (in_.ok()) {
    waitMs = sender_.outbox().writeOutBefore(waitMs, device_, *this);
  }
  if (fill() || waitMs == 0) return head_ < tail_;
  if (!in_.ok() || lost_) {
    // A hung-up line would report POLLHUP at once: sleep the time instead.
    waitFor(stop_, nullptr, 0, waitMs);
    return false;
  }
  const short rdhup = in_.socket ? POLLRDHUP : 0;
  pollfd p{in_.fd, static_cast<short>(POLLIN | rdhup), 0};
  // DCD dropping wakes no poll: on a line with modem lines the wait is
  // cut into slices, and the carrier looked at after each.
  const long long until = waitMs < 0 ? 0 : monotonicMs() + waitMs;
  for (;;) {
    int slice = waitMs < 0
                    ? -1
                    : static_cast<int>(std::max(0LL, until - monotonicMs()));
    if (modemLines_ && (slice < 0 || slice > kDcdCheckMs)) slice = kDcdCheckMs;
    if (waitFor(stop_, &p, 1, slice) > 0 || !modemLines_) break;
    if (waitMs >= 0 && monotonicMs() >= until) break;
    watchCarrier();
  }
  if (!modemLines_ && (p.revents & (POLLHUP | (stream_ ? POLLERR | rdhup : 0)))) {
    lost_ = true;
  }
  watchCarrier();
  return fill();
}

std::uint8_t CallerLink::readByte() {
  if (!fill()) return 0;
  return buffer_[head_++];
}

void CallerLink::close() {
  // After a hang-up the line refuses these; nothing more can be done. Only
  // a device the door opened keeps DTR up past its close: an inherited line
  // is the host's to hang up.
  for (Held& held : held_) {
    if (held.fd < 0) continue;
    if (modemLines_ && device_ && &held == &held_[0]) {
      keepLinesOnClose(held.saved);
    }
    writeSettings(calls_, held.fd, held.saved);
    if (modemLines_ && &held == &held_[0]) {
      writeModemLines(calls_, held.fd, savedLines_);
    }
    held.fd = -1;
  }
  if (out_.fd != in_.fd) releaseChannel(out_);
  releaseChannel(in_);
  out_ = {};
  lost_ = false;
  sender_.reset();
  modemLines_ = false;
  stream_ = false;
  head_ = tail_ = 0;
  rate_ = 0;
  telnet_ = {};
}

}  // namespace doorman
