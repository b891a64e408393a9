/*
 * Runs each direction of a blocking handle on its own thread, started on first use, and meets the
 * door in one Shared block under one mutex. Received bytes go from readLoop into `in`, which
 * receive empties before inTaken lets the next block be read. Bytes to send go through `out` to
 * writeLoop, which answers with outDone. The destructor wakes both threads but does not wait for
 * them to end, so each thread holds a reference of its own to Shared.
 */
#include "serial/pipe_line-win32.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "serial/line_wait-win32.h"

namespace doorman {

namespace {

constexpr std::size_t kChunk = 64 * 1024;  // the block the writer holds

HANDLE manualEvent(bool set = false) {
  return ::CreateEventW(nullptr, TRUE, set, nullptr);
}
HANDLE autoEvent() { return ::CreateEventW(nullptr, FALSE, FALSE, nullptr); }

}  // namespace

// What the door and its two threads share; the last of them frees it.
struct PipeIo::Shared {
  // The channel's handle, borrowed: ~Shared closes the five events and leaves this one to the
  // channel.
  HANDLE handle = nullptr;
  std::mutex lock;
  bool closing = false;
  HANDLE ended = manualEvent();  // the input ended, or a call failed
  // Received: the reader fills `in` and waits until the door took it all.
  HANDLE inReady = manualEvent();
  HANDLE inTaken = autoEvent();
  unsigned char in[4096] = {};
  // in[head, tail) is what the door has not taken yet. The reader fills `in` only while the two
  // are equal, so no byte is overwritten unread.
  std::size_t head = 0;
  std::size_t tail = 0;
  bool inEnded = false;
  // To send: the door hands the writer `out` and waits for outDone.
  HANDLE outStart = autoEvent();
  HANDLE outDone = manualEvent(true);  // no block in hand
  std::string out;
  bool outFailed = false;

  ~Shared() {
    for (HANDLE h : {ended, inReady, inTaken, outStart, outDone}) {
      if (h != nullptr) ::CloseHandle(h);
    }
  }
  // False when the system gave too few events; no thread is started then, and the line counts as
  // ended.
  bool made() const {
    return ended && inReady && inTaken && outStart && outDone;
  }
};

namespace {

using Shared = PipeIo::Shared;

DWORD WINAPI readLoop(void* param) {
  const std::shared_ptr<Shared> s(
      std::move(*static_cast<std::shared_ptr<Shared>*>(param)));
  delete static_cast<std::shared_ptr<Shared>*>(param);
  // The blocking read fills a buffer of the thread's own, so the lock is held only for the copy
  // and the door is never held up by it.
  unsigned char buffer[sizeof s->in];
  for (;;) {
    DWORD n = 0;
    const bool ok = ::ReadFile(s->handle, buffer, sizeof buffer, &n, nullptr);
    {
      const std::lock_guard<std::mutex> hold(s->lock);
      if (s->closing) return 0;
      // The door has emptied `in` by now, so no later receive resets inReady: it stays set, and
      // waits for a key return at once.
      if (!ok || n == 0) {
        s->inEnded = true;
        ::SetEvent(s->ended);
        ::SetEvent(s->inReady);
        return 0;
      }
      std::memcpy(s->in, buffer, n);
      s->head = 0;
      s->tail = n;
      ::SetEvent(s->inReady);
    }
    ::WaitForSingleObject(s->inTaken, INFINITE);
  }
}

DWORD WINAPI writeLoop(void* param) {
  const std::shared_ptr<Shared> s(
      std::move(*static_cast<std::shared_ptr<Shared>*>(param)));
  delete static_cast<std::shared_ptr<Shared>*>(param);
  std::string block;
  for (;;) {
    ::WaitForSingleObject(s->outStart, INFINITE);
    {
      const std::lock_guard<std::mutex> hold(s->lock);
      if (s->closing) return 0;
      // The swap takes the block without a copy, and the write then runs without the lock. What
      // the swap leaves in `out` is replaced by the next send.
      block.swap(s->out);
    }
    bool failed = false;
    // A write may take only part of the block: 4,096 of 65,536 bytes leave 61,440 for the next
    // turn. A write of nothing counts as failed, or the loop would spin.
    for (std::size_t done = 0; done < block.size() && !failed;) {
      DWORD n = 0;
      failed = !::WriteFile(s->handle, block.data() + done,
                            static_cast<DWORD>(block.size() - done), &n,
                            nullptr) ||
               n == 0;
      done += n;
    }
    const std::lock_guard<std::mutex> hold(s->lock);
    // outFailed is set before outDone, so a send that outDone wakes sees the failure and hands
    // over no further block.
    if (failed) {
      s->outFailed = true;
      ::SetEvent(s->ended);
    }
    ::SetEvent(s->outDone);
  }
}

HANDLE startThread(LPTHREAD_START_ROUTINE loop,
                   const std::shared_ptr<Shared>& shared) {
  // A thread takes one plain pointer, so the reference travels in a heap copy. The loop deletes
  // it, or this function does when no thread was made.
  auto* param = new std::shared_ptr<Shared>(shared);
  const HANDLE thread = ::CreateThread(nullptr, 64 * 1024, loop, param,
                                       STACK_SIZE_PARAM_IS_A_RESERVATION,
                                       nullptr);
  if (thread == nullptr) delete param;
  return thread;
}

}  // namespace

PipeIo::PipeIo(Channel channel, const StopSignal& stop)
    : channel_(std::move(channel)),
      stop_(stop),
      shared_(std::make_shared<Shared>()) {
  shared_->handle = channel_.handle;
}

PipeIo::~PipeIo() {
  {
    // closing is set before the events, so that a thread they wake finds it and leaves instead of
    // taking another block.
    const std::lock_guard<std::mutex> hold(shared_->lock);
    shared_->closing = true;
  }
  ::SetEvent(shared_->inTaken);
  ::SetEvent(shared_->outStart);
  for (const HANDLE thread : {reader_, writer_}) {
    if (thread == nullptr) continue;
    // Held up in its call, it is cancelled; it ends by itself then, or
    // with the process.
    if (::WaitForSingleObject(thread, 0) == WAIT_TIMEOUT) {
      ::CancelSynchronousIo(thread);
    }
    ::CloseHandle(thread);
  }
  releaseChannel(channel_);
}

void PipeIo::startReading() {
  if (reader_ == nullptr && shared_->made()) {
    reader_ = startThread(readLoop, shared_);
  }
  if (reader_ == nullptr) {
    // Without a thread nothing would ever signal the end, so it is reported here as a hang-up.
    const std::lock_guard<std::mutex> hold(shared_->lock);
    shared_->inEnded = true;
    ::SetEvent(shared_->ended);
  }
}

void PipeIo::startWriting() {
  if (writer_ == nullptr && shared_->made()) {
    writer_ = startThread(writeLoop, shared_);
  }
  if (writer_ == nullptr) {
    const std::lock_guard<std::mutex> hold(shared_->lock);
    shared_->outFailed = true;
    ::SetEvent(shared_->ended);
  }
}

bool PipeIo::ended() const {
  const std::lock_guard<std::mutex> hold(shared_->lock);
  return (shared_->inEnded && shared_->head == shared_->tail) ||
         shared_->outFailed;
}

std::size_t PipeIo::receive(unsigned char* data, std::size_t size) {
  startReading();
  Shared& s = *shared_;
  const std::lock_guard<std::mutex> hold(s.lock);
  const std::size_t n = std::min(size, s.tail - s.head);
  std::memcpy(data, s.in + s.head, n);
  s.head += n;
  // With 10 bytes held and room for 4, three calls give 4, 4 and 2, and the last one frees the
  // reader. An empty receive must not set inTaken: the reader would pass its next wait early and
  // overwrite bytes not yet taken.
  if (n > 0 && s.head == s.tail) {
    ::ResetEvent(s.inReady);
    ::SetEvent(s.inTaken);
  }
  return n;
}

void PipeIo::waitReadable(int waitMs) {
  startReading();
  waitFor(stop_, &shared_->inReady, 1, waitMs);
}

void PipeIo::sleepUntil(std::int64_t untilUs) {
  sleepOnLine(stop_, shared_->ended, untilUs);
}

// Returns the bytes handed to the writer, not those written: 100,000 go as 65,536 and 34,464, and
// a limit that passes during the second block still gives 100,000. The limit covers the whole
// send, not each block.
std::size_t PipeIo::send(std::string_view bytes, int limitMs) {
  startWriting();
  Shared& s = *shared_;
  const long long deadline = limitMs < 0 ? 0 : monotonicMs() + limitMs;
  const auto left = [&] {
    return limitMs < 0 ? -1
                       : static_cast<int>(
                             std::max(0LL, deadline - monotonicMs()));
  };
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    stop_.check();
    // The block before is still being written: wait for it first.
    if (waitFor(stop_, &s.outDone, 1, left()) < 0) return sent;
    const std::lock_guard<std::mutex> hold(s.lock);
    if (s.outFailed) return sent;
    const std::size_t take = std::min(kChunk, bytes.size() - sent);
    // Copied, since the writer may still need the bytes after the send has returned at its limit.
    s.out.assign(bytes.data() + sent, take);
    ::ResetEvent(s.outDone);
    ::SetEvent(s.outStart);
    sent += take;
  }
  // The last block is written before the send returns, as a write to a
  // pipe would be; with a limit, what is in hand then goes on by itself.
  waitFor(stop_, &s.outDone, 1, left());
  return sent;
}

}  // namespace doorman
