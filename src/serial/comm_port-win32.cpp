/*
 * Opens a serial port, sets it up for the door and moves bytes through it with overlapped calls.
 * CommIo saves the port's state, applies its own, then keeps at most one read in flight into
 * received_; receive hands out what lies between head_ and tail_. waitReadable starts that read
 * and sleeps on its event, while send loops over writes with an event and OVERLAPPED of its own. A
 * failed read, write or ClearCommError sets ended_, which stays set and keeps further reads and
 * writes from starting. On destruction, calls in flight are cancelled before the port is restored
 * and released.
 */
#include "serial/comm_port-win32.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "serial/line_wait-win32.h"

namespace doorman {

namespace {

constexpr DWORD kTickMs = 55;              // longest read or write
constexpr std::size_t kChunk = 64 * 1024;  // bytes per write

bool isComName(const std::string& name) {
  // Three letters and one to three digits: "COM1" and "com250" pass, "COM" and "COM1000" do not.
  if (name.size() < 4 || name.size() > 6) return false;
  for (int i = 0; i < 3; ++i) {
    // Clearing bit 0x20 folds ASCII lower case to upper: 'c' (0x63) becomes 'C' (0x43).
    if ((name[i] & ~0x20) != "COM"[i]) return false;
  }
  return std::all_of(name.begin() + 3, name.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

std::wstring widen(const std::string& text) {
  // The first call only measures. The length is passed in, so n counts no terminator; a failed
  // conversion gives 0 and an empty path.
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(),
                                      static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(n, 0)), L'\0');
  if (n > 0) {
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(),
                          static_cast<int>(text.size()), wide.data(), n);
  }
  return wide;
}

}  // namespace

Channel openCommPort(const std::string& name) {
  if (name.empty()) return {};
  const std::wstring path = widen(isComName(name) ? "\\\\.\\" + name : name);
  const HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                                 nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  // A name that is no COMn is opened as given and may turn out to be an ordinary file, so the
  // handle has to answer as a port before it is used.
  if (!isCommPort(h)) {
    ::CloseHandle(h);
    return {};
  }
  Channel c;
  c.kind = Channel::Kind::kComm;
  c.handle = h;
  c.owned = true;
  return c;
}

bool isCommPort(HANDLE handle) {
  DCB state{};
  state.DCBlength = sizeof state;
  return ::GetCommState(handle, &state) != 0;
}

DCB lineState(const DCB& saved, std::int32_t portSpeed, bool ctsFlow) {
  // Starting from the saved state keeps every field not set below, the rate and character format
  // included when portSpeed is 0 or less.
  DCB d = saved;
  d.DCBlength = sizeof d;
  d.fBinary = TRUE;
  d.fParity = FALSE;
  d.fOutxCtsFlow = ctsFlow;
  d.fOutxDsrFlow = FALSE;
  d.fDtrControl = DTR_CONTROL_ENABLE;
  d.fDsrSensitivity = FALSE;
  d.fTXContinueOnXoff = TRUE;
  d.fOutX = FALSE;
  d.fInX = FALSE;
  d.fErrorChar = FALSE;
  d.fNull = FALSE;
  d.fRtsControl = ctsFlow ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
  // If this were TRUE, a framing or overrun error would fail all reads and writes until
  // ClearCommError was called.
  d.fAbortOnError = FALSE;
  if (portSpeed > 0) {
    d.BaudRate = static_cast<DWORD>(portSpeed);
    d.ByteSize = 8;
    d.Parity = NOPARITY;
    d.StopBits = ONESTOPBIT;
  }
  return d;
}

// In field order: the gap between bytes, then a per-byte and a fixed part for reads, and the same
// pair for writes. The per-byte parts are 0, so a 64 KiB write has the same 55 ms as a single
// byte.
COMMTIMEOUTS lineTimeouts() {
  // A read ends a millisecond after the last byte that came, or after a
  // tick with none; a write after a tick, with what went.
  return {1, 0, kTickMs, 0, kTickMs};
}

CommIo::CommIo(Channel channel, const LineRequest& request,
               const StopSignal& stop)
    : channel_(std::move(channel)),
      stop_(stop),
      readDone_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      writeDone_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  // setUp runs last and only with both events made, so a failure to make one leaves the port
  // unchanged and held_ false.
  usable_ = readDone_ != nullptr && writeDone_ != nullptr && setUp(request);
}

bool CommIo::setUp(const LineRequest& request) {
  const HANDLE h = channel_.handle;
  saved_.DCBlength = sizeof saved_;
  if (!::GetCommState(h, &saved_) || !::GetCommTimeouts(h, &savedTimeouts_)) {
    return false;
  }
  // Set before the first change, so the destructor puts the old state back even when a later step
  // here fails.
  held_ = true;
  DCB wanted = lineState(saved_, request.portSpeed, request.ctsFlow);
  COMMTIMEOUTS timeouts = lineTimeouts();
  DCB now{};
  now.DCBlength = sizeof now;
  if (!::SetCommState(h, &wanted) || !::GetCommState(h, &now) ||
      !::SetCommTimeouts(h, &timeouts)) {
    return false;
  }
  // A driver that cannot run at the rate says yes and runs at another.
  if (request.portSpeed > 0 &&
      now.BaudRate != static_cast<DWORD>(request.portSpeed)) {
    return false;
  }
  rate_ = now.BaudRate;
  DWORD status = 0;
  modemLines_ = ::GetCommModemStatus(h, &status) != 0;
  return true;
}

CommIo::~CommIo() {
  // The system may write to received_ and the OVERLAPPED blocks until a call has finished, so both
  // calls must end before these members go away.
  if (reading_) cancel(readOp_);
  if (writing_) cancel(writeOp_);
  if (held_) {
    ::SetCommState(channel_.handle, &saved_);
    ::SetCommTimeouts(channel_.handle, &savedTimeouts_);
  }
  // Comes after the restore, because it empties channel_ and the handle would be lost.
  releaseChannel(channel_);
  if (readDone_ != nullptr) ::CloseHandle(readDone_);
  if (writeDone_ != nullptr) ::CloseHandle(writeDone_);
}

// CancelIoEx only asks for the end; the waiting GetOverlappedResult returns once the call has
// really finished. Its byte count is dropped.
void CommIo::cancel(OVERLAPPED& op) {
  ::CancelIoEx(channel_.handle, &op);
  DWORD n = 0;
  ::GetOverlappedResult(channel_.handle, &op, &n, TRUE);
}

void CommIo::lookForErrors() {
  DWORD errors = 0;
  COMSTAT state{};
  if (!::ClearCommError(channel_.handle, &errors, &state)) ended_ = true;
}

void CommIo::startRead() {
  // Unread bytes block a new read, which would overwrite them from the start of received_.
  if (reading_ || ended_ || head_ < tail_) return;
  head_ = tail_ = 0;
  ::ResetEvent(readDone_);
  readOp_ = {};
  readOp_.hEvent = privateCompletion(readDone_);
  DWORD n = 0;
  // On a handle without FILE_FLAG_OVERLAPPED this returns when it is done,
  // within its tick.
  if (::ReadFile(channel_.handle, received_, sizeof received_, &n, &readOp_)) {
    tail_ = n;
    return;
  }
  const DWORD error = ::GetLastError();
  if (error == ERROR_IO_PENDING) {
    reading_ = true;
  } else if (error != ERROR_TIMEOUT) {
    ended_ = true;  // wine: ERROR_BROKEN_PIPE once the far side hung up
  }
}

// Collects a finished read without waiting. While reading_ is true head_ and tail_ are both 0, so
// setting tail_ is enough to expose the new bytes; a time-out with none leaves the buffer empty.
void CommIo::takeRead() {
  if (!reading_) return;
  DWORD n = 0;
  if (!::GetOverlappedResult(channel_.handle, &readOp_, &n, FALSE)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_IO_INCOMPLETE) return;
    if (error != ERROR_TIMEOUT) ended_ = true;
  }
  reading_ = false;
  tail_ = n;
}

std::size_t CommIo::receive(unsigned char* data, std::size_t size) {
  takeRead();
  if (head_ == tail_ && !reading_ && !ended_) {
    // A read starts only when bytes wait: on a handle without
    // FILE_FLAG_OVERLAPPED it would take its tick.
    DWORD errors = 0;
    COMSTAT state{};
    if (!::ClearCommError(channel_.handle, &errors, &state)) {
      ended_ = true;
    } else if (state.cbInQue > 0) {
      startRead();
    }
  }
  // With 10 bytes buffered and a size of 4, three calls return 4, 4 and 2.
  const std::size_t n = std::min(size, tail_ - head_);
  std::memcpy(data, received_ + head_, n);
  head_ += n;
  return n;
}

void CommIo::waitReadable(int waitMs) {
  takeRead();
  if (head_ < tail_ || ended_) return;
  lookForErrors();
  startRead();
  // The read's own time-out also completes it, so this can return with no byte received and before
  // waitMs is over.
  if (reading_) waitFor(stop_, &readDone_, 1, waitMs);
}

void CommIo::sleepUntil(std::int64_t untilUs) {
  // A hang-up shows in the next write, within the pacer's slice.
  sleepOnLine(stop_, nullptr, untilUs);
}

std::size_t CommIo::send(std::string_view bytes, int limitMs) {
  // writing_ is still true here only if an exception left the wait in an earlier send; writeOp_
  // cannot be reused until that write has ended.
  if (writing_) cancel(writeOp_);
  writing_ = false;
  const long long deadline = limitMs < 0 ? 0 : monotonicMs() + limitMs;
  std::size_t sent = 0;
  while (sent < bytes.size() && !ended_) {
    stop_.check();
    const DWORD count =
        static_cast<DWORD>(std::min(kChunk, bytes.size() - sent));
    ::ResetEvent(writeDone_);
    writeOp_ = {};
    writeOp_.hEvent = privateCompletion(writeDone_);
    DWORD n = 0;
    if (!::WriteFile(channel_.handle, bytes.data() + sent, count, &n,
                     &writeOp_)) {
      DWORD error = ::GetLastError();
      if (error == ERROR_IO_PENDING) {
        writing_ = true;
        waitFor(stop_, &writeDone_, 1, -1);  // its time-out ends it
        writing_ = false;
        error = ::GetOverlappedResult(channel_.handle, &writeOp_, &n, TRUE)
                    ? ERROR_SUCCESS
                    : ::GetLastError();
      }
      // A write that fails is the hang-up (wine: ERROR_NOT_READY).
      if (error != ERROR_SUCCESS && error != ERROR_TIMEOUT) {
        ended_ = true;
        break;
      }
    }
    // A timed-out write still counts what went: if 200 of 1000 bytes did, the next round starts at
    // byte 200.
    sent += n;
    // Tested after the write, so even a limit of 0 makes one attempt.
    if (limitMs >= 0 && monotonicMs() >= deadline) break;
    // Held up with DCD gone: the link looks at its carrier.
    if (n == 0 && modemLines_ && !carrier()) break;
  }
  return sent;
}

bool CommIo::carrier() {
  if (ended_) return false;
  if (!modemLines_) return true;
  DWORD status = 0;
  return ::GetCommModemStatus(channel_.handle, &status) &&
         (status & MS_RLSD_ON) != 0;
}

std::size_t CommIo::outputQueued() {
  DWORD errors = 0;
  COMSTAT state{};
  if (!::ClearCommError(channel_.handle, &errors, &state)) {
    ended_ = true;
    return 0;
  }
  return state.cbOutQue;
}

}  // namespace doorman
