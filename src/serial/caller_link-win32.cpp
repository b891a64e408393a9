#include "serial/caller_link-win32.h"

#include <algorithm>
#include <utility>

#include "door/failure.h"
#include "serial/comm_port-win32.h"
#include "serial/connect_kind.h"
#include "serial/line_value.h"
#include "serial/port_device.h"

namespace doorman {

namespace {

constexpr std::size_t kGather = 4096;             // bytes held on a COM port
constexpr std::size_t kStreamGather = 64 * 1024;  // on a socket or pipe
constexpr int kTickMs = 55;                       // longest sleep in drain
constexpr int kDcdCheckMs = 1000;  // longest wait between DCD looks
constexpr int kBitsPerByte = 10;   // start, 8 data, stop

}  // namespace

CallerLink::CallerLink(Environment env, const StopSignal& stop,
                       ConsoleClaim* claim)
    : env_(std::move(env)), stop_(stop), claim_(claim) {}

CallerLink::~CallerLink() { close(); }

void CallerLink::open(const LineRequest& request) {
  close();
  const LineValue line = requestedLine(env_, request);
  coding_ = {line.utf8, line.telnet};
  device_ = line.kind == LineKind::kDevice;
  // The claim stays for the run.
  if (claim_) *claim_ = consoleClaimOf(line.kind);
  switch (line.kind) {
    case LineKind::kDevice:
      in_ = startLine(openCommPort(line.device), request, stop_);
      break;
    case LineKind::kStdio:
      openStandardIo(request);
      break;
    case LineKind::kDescriptor:
      in_ = startLine(adoptHandle(line.descriptor), request, stop_);
      break;
    case LineKind::kConnection:
      in_ = startLine(line.connect->connect(line, stop_), request, stop_);
      break;
    case LineKind::kUnusable:
      break;
  }
  if (!in_) return;
  if (out_ == nullptr) out_ = in_.get();
  modemLines_ = in_->modemLines();
  const bool port = in_->rate() > 0 || modemLines_;
  sender_.reset(coding_, port ? kGather : kStreamGather, modemLines_,
                line.pace.on ? line.pace.speed : 0);
}

void CallerLink::openStandardIo(const LineRequest& request) {
  Channel in = standardHandle(STD_INPUT_HANDLE);
  Channel out = standardHandle(STD_OUTPUT_HANDLE);
  if (!in.ok() || !out.ok()) {
    releaseChannel(in);
    releaseChannel(out);
    return;
  }
  // One socket or port both ways is used through one handle.
  const bool same = in.kind == out.kind && in.kind != Channel::Kind::kPipe &&
                    (in.kind == Channel::Kind::kSocket
                         ? in.socket == out.socket
                         : in.handle == out.handle);
  if (same) releaseChannel(out);
  in_ = startLine(std::move(in), request, stop_);
  if (!in_ || same) return;
  ownOut_ = startLine(std::move(out), request, stop_);
  if (!ownOut_) {
    in_.reset();
    return;
  }
  out_ = ownOut_.get();
}

void CallerLink::setCarrierWatch(int /*mode*/) { watching_ = true; }

bool CallerLink::carrier() const {
  if (!in_ || lost_) return false;
  return !modemLines_ || in_->carrier();
}

void CallerLink::watchCarrier() const {
  if (watching_ && !carrier()) throw CarrierLost();
}

void CallerLink::send(std::string_view bytes) {
  if (bytes.empty()) return;
  watchCarrier();
  if (in_) sender_.send(bytes, *this);
}

void CallerLink::sendLines(std::string_view lines) {
  if (!sender_.takesRuns()) {
    SerialLink::sendLines(lines);  // paced line by line
    return;
  }
  if (lines.empty()) return;
  watchCarrier();
  if (in_) sender_.sendLines(lines, *this);
}

void CallerLink::flush() {
  watchCarrier();
  if (in_) sender_.outbox().writeOut(*this);
}

std::size_t CallerLink::writeAll(std::string_view bytes, int limitMs) {
  const long long deadline = limitMs < 0 ? 0 : monotonicMs() + limitMs;
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    stop_.check();
    int ms = -1;
    if (limitMs >= 0) {
      const long long left = deadline - monotonicMs();
      if (left <= 0) break;
      ms = static_cast<int>(left);
    }
    // Each send returns at its limit, at the line's end, or held up on a
    // port whose DCD went: the carrier is looked at then.
    sent += out_->send(bytes.substr(sent), ms);
    if (out_->ended()) lost_ = true;
    if (sent < bytes.size()) watchCarrier();
    if (lost_) break;
  }
  return sent;
}

// Waits until the bytes have left the port, a tick at most per sleep.
void CallerLink::drain() {
  const std::uint32_t rate = out_->rate();
  for (std::size_t queued = out_->outputQueued(); queued > 0;
       queued = out_->outputQueued()) {
    int ms = kTickMs;
    if (rate > 0) {
      const long long need = 1000LL * kBitsPerByte * queued / rate + 1;
      ms = static_cast<int>(std::min<long long>(need, kTickMs));
    }
    waitFor(stop_, nullptr, 0, ms);
    watchCarrier();
  }
  if (out_->ended()) lost_ = true;
  watchCarrier();
}

void CallerLink::sleepUntil(std::int64_t untilUs) {
  if (lost_) {
    // A line already hung up would wake the sleep at once.
    const std::int64_t left = untilUs - monotonicUs();
    if (left > 0) waitFor(stop_, nullptr, 0, static_cast<int>((left + 999) / 1000));
  } else {
    out_->sleepUntil(untilUs);
    if (out_->ended()) lost_ = true;
  }
  watchCarrier();
}

bool CallerLink::fill() {
  while (head_ == tail_) {
    head_ = tail_ = 0;
    if (!in_) return false;
    const std::size_t n = in_->receive(buffer_, sizeof buffer_);
    if (n == 0) {
      if (in_->ended()) lost_ = true;  // the end of input, or the line failed
      return false;
    }
    tail_ = n;
    // A telnet command is no key: only its data bytes are kept.
    if (coding_.telnet) tail_ = telnet_.filter(buffer_, tail_);
  }
  return true;
}

bool CallerLink::poll(int waitMs) {
  // A hang-up is looked for before the bytes that may still wait, so that
  // carrier loss wins over them.
  if (in_ && !lost_ && (in_->ended() || out_->ended())) lost_ = true;
  // What was sent goes out before the door waits; on a line other than a
  // port opened by name, within the wait's own time.
  watchCarrier();
  if (in_) waitMs = sender_.outbox().writeOutBefore(waitMs, device_, *this);
  if (fill() || waitMs == 0) return head_ < tail_;
  watchCarrier();  // the read may have found the line's end
  if (!in_ || lost_) {
    // Not watched: a hung-up line would end every wait at once.
    waitFor(stop_, nullptr, 0, waitMs);
    return false;
  }
  // A wait may end early (a port's read ends within a tick): it goes on
  // until a key, the line's end or its time. DCD dropping wakes nothing:
  // on a port with modem lines it is looked at at least once a second.
  const long long until = waitMs < 0 ? 0 : monotonicMs() + waitMs;
  for (;;) {
    int slice = waitMs < 0
                    ? -1
                    : static_cast<int>(std::max(0LL, until - monotonicMs()));
    if (modemLines_ && (slice < 0 || slice > kDcdCheckMs)) slice = kDcdCheckMs;
    in_->waitReadable(slice);
    if (fill() || in_->ended()) break;
    if (waitMs >= 0 && monotonicMs() >= until) break;
    watchCarrier();
  }
  if (in_->ended() && head_ == tail_) lost_ = true;
  watchCarrier();
  return fill();
}

std::uint8_t CallerLink::readByte() {
  if (!fill()) return 0;
  return buffer_[head_++];
}

void CallerLink::close() {
  // Each line puts back what it changed and closes only what is the
  // door's own; an inherited line is the host's to hang up.
  ownOut_.reset();
  in_.reset();
  out_ = nullptr;
  lost_ = false;
  sender_.reset();
  modemLines_ = false;
  head_ = tail_ = 0;
  telnet_ = {};
}

}  // namespace doorman
