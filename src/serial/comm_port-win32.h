// A COM port as the caller's line on Windows: one the door opens by name
// (ZARNEX.SYS port n is "COMn", or DOORMAN_COM<n>'s value) or the handle a
// host left open for it (DOOR32.SYS comm type 1).
//
// Set up at open: `portSpeed` (0 or less: the rate and the character
// format stay as they are), 8N1, binary, no parity check, no XON/XOFF,
// RTS/CTS when `ctsFlow` asks (else RTS on), DTR on. A rate the driver does
// not take (GetCommState reads back another, as wine does with a rate it
// cannot set) leaves the port as it was and the line without carrier. Its
// state (DCB) and time-outs are put back at the end.
//
// Every read and write ends within a clock tick (the port's time-outs), so
// a wait on it never outlasts the host's stop by more than that, whether
// the handle is overlapped or not. Carrier is DCD (MS_RLSD_ON) on a port
// that reports its modem lines; one that cannot (ERROR_NOT_SUPPORTED, as
// wine's pseudo-terminals) has carrier until a read, a write or a look at
// its errors (ClearCommError) fails: the hang-up.
#pragma once

#include <string>

#include "serial/line_channel-win32.h"

namespace doorman {

// The port `name` names: "COMn" (any case) is \\.\COMn; any other name is
// opened as it is. Overlapped, the door's own; none when it cannot be
// opened or is no COM port.
Channel openCommPort(const std::string& name);

// Whether `handle` is a COM port's.
bool isCommPort(HANDLE handle);

// The state a port is set to (pure).
DCB lineState(const DCB& saved, std::int32_t portSpeed, bool ctsFlow);
// Every read returns within a tick, at once once bytes came; every write
// within a tick, with what went.
COMMTIMEOUTS lineTimeouts();

class CommIo : public LineIo {
 public:
  // Sets the port up; usable() says whether it took it.
  CommIo(Channel channel, const LineRequest& request, const StopSignal& stop);
  ~CommIo() override;
  CommIo(const CommIo&) = delete;
  CommIo& operator=(const CommIo&) = delete;
  bool usable() const { return usable_; }

  std::size_t receive(unsigned char* data, std::size_t size) override;
  std::size_t send(std::string_view bytes, int limitMs) override;
  void waitReadable(int waitMs) override;
  void sleepUntil(std::int64_t untilUs) override;
  bool ended() const override { return ended_; }
  bool modemLines() const override { return modemLines_; }
  bool carrier() override;
  std::size_t outputQueued() override;
  std::uint32_t rate() const override { return rate_; }

 private:
  bool setUp(const LineRequest& request);
  void startRead();   // unless one is in flight, bytes wait or it ended
  void takeRead();    // the read's result, once it is done
  void lookForErrors();  // ClearCommError: a failure is the hang-up
  void cancel(OVERLAPPED& op);

  Channel channel_;
  const StopSignal& stop_;
  DCB saved_{};
  COMMTIMEOUTS savedTimeouts_{};
  bool held_ = false;  // saved_ is what goes back
  bool usable_ = false;
  bool modemLines_ = false;
  std::uint32_t rate_ = 0;
  HANDLE readDone_;
  HANDLE writeDone_;
  OVERLAPPED readOp_{};
  OVERLAPPED writeOp_{};
  bool reading_ = false;
  bool writing_ = false;
  bool ended_ = false;
  unsigned char received_[4096] = {};
  std::size_t head_ = 0;
  std::size_t tail_ = 0;
};

}  // namespace doorman
