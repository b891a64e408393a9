/*
 * Keeps at most one overlapped receive and one overlapped send in flight on a socket. Receiving,
 * waiting and sleeping first collect a finished receive and then start the next, so the buffer is
 * reused only once it is empty. After ended_ is set, no new call is started. The system writes
 * into this object while a call is in flight, so the destructor cancels and waits out both before
 * anything is released.
 */
#include "serial/socket_line-win32.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "serial/line_wait-win32.h"

namespace doorman {

namespace {

constexpr std::size_t kChunk = 64 * 1024;  // bytes per send

}  // namespace

SocketIo::SocketIo(Channel channel, const StopSignal& stop)
    : channel_(std::move(channel)),
      stop_(stop),
      readDone_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      writeDone_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  // Without its events the line starts out ended, so no call is ever made with a missing one.
  if (readDone_ == nullptr || writeDone_ == nullptr) ended_ = true;
}

SocketIo::~SocketIo() {
  const SOCKET s = channel_.socket;
  if (reading_) {
    ::CancelIoEx(reinterpret_cast<HANDLE>(s), &readOp_);
    DWORD n = 0;
    DWORD flags = 0;
    ::WSAGetOverlappedResult(s, &readOp_, &n, TRUE, &flags);
  }
  if (writing_) finishSend(true);
  if (channel_.connected) {
    // The door's own connection: what the other side sent is read first,
    // so that closing it sends no reset.
    u_long on = 1;
    ::ioctlsocket(s, FIONBIO, &on);
    char sink[4096];
    // The socket no longer blocks, so this stops as soon as nothing more has arrived instead of
    // waiting for the other side.
    while (::recv(s, sink, sizeof sink, 0) > 0) {
    }
  }
  releaseChannel(channel_);
  if (readDone_ != nullptr) ::CloseHandle(readDone_);
  if (writeDone_ != nullptr) ::CloseHandle(writeDone_);
}

void SocketIo::startReceive() {
  // Bytes still unread in received_ would be overwritten by a new receive.
  if (reading_ || ended_ || head_ < tail_) return;
  head_ = tail_ = 0;
  ::ResetEvent(readDone_);
  readOp_ = {};
  readOp_.hEvent = privateCompletion(readDone_);
  WSABUF buffer{static_cast<ULONG>(sizeof received_),
                reinterpret_cast<char*>(received_)};
  DWORD n = 0;
  DWORD flags = 0;
  if (::WSARecv(channel_.socket, &buffer, 1, &n, &flags, &readOp_, nullptr) ==
          0 ||
      ::WSAGetLastError() == WSA_IO_PENDING) {
    reading_ = true;  // done at once or later: the result says
    // Collected at once, so that bytes which had already arrived are returned by the same call to
    // receive.
    takeReceived();
    return;
  }
  ended_ = true;  // reset, aborted, shut down: the caller is gone
}

void SocketIo::takeReceived() {
  if (!reading_) return;
  DWORD n = 0;
  DWORD flags = 0;
  // Asks without waiting: a receive still under way leaves everything as it was.
  if (!::WSAGetOverlappedResult(channel_.socket, &readOp_, &n, FALSE,
                                &flags)) {
    if (::WSAGetLastError() == WSA_IO_INCOMPLETE) return;
    n = 0;  // failed: the line ended
  }
  reading_ = false;
  if (n == 0) ended_ = true;  // the end of input, or the failure
  tail_ = n;
}

std::size_t SocketIo::receive(unsigned char* data, std::size_t size) {
  takeReceived();
  startReceive();
  const std::size_t n = std::min(size, tail_ - head_);
  std::memcpy(data, received_ + head_, n);
  head_ += n;
  return n;
}

void SocketIo::waitReadable(int waitMs) {
  takeReceived();
  startReceive();
  // With no receive in flight, either bytes wait or the line has ended, and there is nothing to
  // sleep for.
  if (reading_) waitFor(stop_, &readDone_, 1, waitMs);
}

void SocketIo::sleepUntil(std::int64_t untilUs) {
  takeReceived();
  startReceive();
  // A key the caller types completes the receive as well: it waits for
  // the pause, and the sleep goes on on the clock alone.
  if (sleepOnLine(stop_, reading_ ? readDone_ : nullptr, untilUs)) return;
  // Tells what ended the sleep: after a hang-up it returns early, after a key it sleeps out the
  // rest without the event, which stays set and would wake it again at once.
  takeReceived();
  if (!ended_) sleepOnLine(stop_, nullptr, untilUs);
}

std::size_t SocketIo::send(std::string_view bytes, int limitMs) {
  // writeOp_ and its event are used again below, so a send left behind by a stop must be over
  // first.
  if (writing_) finishSend(true);
  const long long deadline = limitMs < 0 ? 0 : monotonicMs() + limitMs;
  std::size_t sent = 0;
  while (sent < bytes.size() && !ended_) {
    stop_.check();
    const std::size_t count = std::min(kChunk, bytes.size() - sent);
    ::ResetEvent(writeDone_);
    writeOp_ = {};
    writeOp_.hEvent = privateCompletion(writeDone_);
    WSABUF buffer{static_cast<ULONG>(count),
                  const_cast<char*>(bytes.data() + sent)};
    DWORD n = 0;
    if (::WSASend(channel_.socket, &buffer, 1, &n, 0, &writeOp_, nullptr) !=
            0 &&
        ::WSAGetLastError() != WSA_IO_PENDING) {
      ended_ = true;  // reset or aborted: the caller is gone
      break;
    }
    writing_ = true;
    int ms = -1;
    if (limitMs >= 0) {
      // A deadline already passed gives 0, as a negative time would mean no limit.
      ms = static_cast<int>(std::max(0LL, deadline - monotonicMs()));
    }
    const bool late = waitFor(stop_, &writeDone_, 1, ms) < 0;
    DWORD done = 0;
    DWORD flags = 0;
    if (late) ::CancelIoEx(reinterpret_cast<HANDLE>(channel_.socket), &writeOp_);
    // Waits even after the cancel, because the system may use writeOp_ and the caller's bytes
    // until the call is over. `done` then holds what went: if 10,000 bytes of the second block
    // did, the send returns 75,536.
    const bool ok = ::WSAGetOverlappedResult(channel_.socket, &writeOp_, &done,
                                             TRUE, &flags);
    writing_ = false;
    sent += done;
    // An abort comes from the cancel above and leaves the line usable; any other failure is a
    // hang-up.
    if (!ok && ::WSAGetLastError() != WSA_OPERATION_ABORTED) ended_ = true;
    if (late) break;
  }
  return sent;
}

// Returns only when the send is over; how much of it went is not kept.
void SocketIo::finishSend(bool cancel) {
  if (cancel) {
    ::CancelIoEx(reinterpret_cast<HANDLE>(channel_.socket), &writeOp_);
  }
  DWORD n = 0;
  DWORD flags = 0;
  ::WSAGetOverlappedResult(channel_.socket, &writeOp_, &n, TRUE, &flags);
  writing_ = false;
}

}  // namespace doorman
