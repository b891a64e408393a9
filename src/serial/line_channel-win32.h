// The caller's line on Windows, below the link: what the door was handed
// or opened (a Channel: a socket, a COM port's handle or a pipe, the
// door's own or the host's) and, once set up, its reads, writes and waits
// (a LineIo). Every wait sleeps on handles, the host's stop among them,
// and ends within a clock tick of its limit.
//
// The door never changes what it shares with the host: an inherited socket
// is used through overlapped calls, which leave its blocking mode and
// event selection alone, and is never shut down; where wine does not know
// it as a socket, the door takes over a copy of its own
// (socket_takeover-win32.h) and closes only that. A COM handle's state and
// time-outs are put back as they were (comm_port-win32.h).
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "door/io/serial_link.h"
#include "platform/stop_signal-win32.h"

namespace doorman {

struct Channel {
  enum class Kind { kNone, kSocket, kComm, kPipe };
  Kind kind = Kind::kNone;
  SOCKET socket = INVALID_SOCKET;  // kSocket
  HANDLE handle = nullptr;         // kComm, kPipe
  bool owned = false;      // the door's own: closed at the end
  bool connected = false;  // a connection the door opened: read empty
                           // before it is closed, so that it sends no reset
  bool ok() const { return kind != Kind::kNone; }
};

// The inherited handle `value` (DOOR32.SYS line 2, "fd:N"): a socket (taken
// over where wine does not know it), a COM port (GetCommState answers) or
// a pipe; none when it is no such thing.
Channel adoptHandle(std::intptr_t value);

// The door's standard input or output (STD_INPUT_HANDLE,
// STD_OUTPUT_HANDLE) as a line; none for a console, a closed handle or
// anything else that is no socket, COM port, pipe or file.
Channel standardHandle(DWORD which);

// A connection the door opened itself (tcp:, unix:).
Channel ownConnection(SOCKET s);

// Closes what the door owns of `c` (without setting anything up) and
// empties it.
void releaseChannel(Channel& c);

// One set-up line.
class LineIo {
 public:
  // Cancels what is in flight, puts back what was changed and closes what
  // the door owns.
  virtual ~LineIo() = default;
  // Moves up to `size` received bytes into `data` without waiting: how
  // many, 0 when none waits (or the line ended: ended()).
  virtual std::size_t receive(unsigned char* data, std::size_t size) = 0;
  // Writes from `bytes` until all are written, `limitMs` has passed
  // (negative: no limit) or the line ended: how many were written.
  virtual std::size_t send(std::string_view bytes, int limitMs) = 0;
  // Sleeps until a byte (or the line's end) may be received, or `waitMs`
  // has passed (negative: no limit).
  virtual void waitReadable(int waitMs) = 0;
  // Sleeps until `untilUs` (monotonicUs); only the line's end wakes it
  // early, never a byte the caller types.
  virtual void sleepUntil(std::int64_t untilUs) = 0;
  // The line hung up: its input ended, a read or write failed.
  virtual bool ended() const = 0;
  // A COM port that reports its modem lines; carrier is its DCD then.
  virtual bool modemLines() const { return false; }
  virtual bool carrier() { return true; }
  // Bytes still in the port's output queue, and its rate (0: not known).
  virtual std::size_t outputQueued() { return 0; }
  virtual std::uint32_t rate() const { return 0; }
};

// `done` as an overlapped call's event that keeps the call's completion out
// of any completion port the host tied the handle to (the event handle's
// low bit set): the door's calls on a handle it shares are no business of
// the host's.
inline HANDLE privateCompletion(HANDLE done) {
  return reinterpret_cast<HANDLE>(reinterpret_cast<std::uintptr_t>(done) | 1);
}

// The line's reads, writes and waits, taking `channel` over; for a COM
// port it is first set up as `request` asks (comm_port-win32.h). Null when
// the port refuses that.
std::unique_ptr<LineIo> startLine(Channel channel, const LineRequest& request,
                                  const StopSignal& stop);

// The longest the door waits for a connection it opens, a name's lookup
// included.
constexpr int kConnectMs = 5000;

// A stream socket of the door's own connected to `address` by `deadline`
// (monotonicMs); INVALID_SOCKET when it cannot be made by then, with the
// reason in WSAGetLastError (WSAETIMEDOUT when the time ran out). Throws
// HostStop when the host stops the door meanwhile.
SOCKET connectStream(const sockaddr* address, int size, long long deadline,
                     const StopSignal& stop);

}  // namespace doorman
