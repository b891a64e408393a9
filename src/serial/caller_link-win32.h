// The caller's line on Windows. Port n is the line named by DOORMAN_COM<n>
// (see line_value.h), else the one the drop file names, else the COM port
// COM<n>. What each value means here:
//
//   COMn, or another name   the COM port by that name (\\.\COMn), opened
//                           and set up as comm_port-win32.h says
//   stdio                   the door's standard input (receive) and output
//                           (send): pipes, files, a socket or a COM port's
//                           handle; a console is the sysop's, no line
//   fd:N                    the handle N the door inherited (DOOR32.SYS
//                           comm type 1 and 2): a socket, a COM port or a
//                           pipe
//   tcp:HOST:PORT           a TCP connection the door opens
//   unix:PATH               an AF_UNIX connection, where Windows has them
//
// The bytes on the wire are the Linux link's, byte for byte: ",telnet" and
// ",utf8" as line_coding.h codes them, received telnet filtered by
// TelnetReceiver, ",pace" through LinePacer. A line that paces nothing
// gathers its sends (up to 4 KiB on a COM port, 64 KiB on a socket or
// pipe: line_sender.h) and writes them out before a pause and at the end;
// before a pause, within the pause's own time on a line the door did not
// open by name. A COM port that reports its modem lines is paced by them:
// a send returns once its bytes have left the port's output queue, and
// its carrier is DCD, looked at at least once a second while the door
// waits. Once the carrier is watched, send and poll throw CarrierLost
// when the line hung up (line_channel-win32.h says what that is on each
// kind). Every wait sleeps in waitFor, so the host's stop ends it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "door/io/serial_link.h"
#include "platform/console_claim.h"
#include "platform/environment.h"
#include "platform/stop_signal-win32.h"
#include "serial/line_channel-win32.h"
#include "serial/line_coding.h"
#include "serial/line_sender.h"
#include "serial/telnet_filter.h"
#include "serial/winsock_session-win32.h"

namespace doorman {

class CallerLink : public SerialLink, private LineDrive {
 public:
  // `claim`, when given, tells the local console what the run's line
  // takes of it; open sets it.
  CallerLink(Environment env, const StopSignal& stop,
             ConsoleClaim* claim = nullptr);
  ~CallerLink() override;
  CallerLink(const CallerLink&) = delete;
  CallerLink& operator=(const CallerLink&) = delete;

  void open(const LineRequest& request) override;
  void setCarrierWatch(int mode) override;
  void send(std::string_view bytes) override;
  bool takesRuns() const override { return in_ && sender_.takesRuns(); }
  void sendLines(std::string_view lines) override;
  void flush() override;
  bool poll(int waitMs) override;
  std::uint8_t readByte() override;
  void close() override;

 private:
  void openStandardIo(const LineRequest& request);
  bool carrier() const;
  void watchCarrier() const;  // throws CarrierLost when watched and gone
  bool fill();                // reads what waits when the buffer is empty
  // LineDrive, for the sender.
  std::size_t writeAll(std::string_view bytes, int limitMs) override;
  bool lineLost() const override { return lost_; }
  long long nowMs() const override { return monotonicMs(); }
  void drain() override;
  // PaceLine, for the pacer.
  std::int64_t nowUs() override { return monotonicUs(); }
  void write(std::string_view bytes) override { writeAll(bytes, -1); }
  void sleepUntil(std::int64_t untilUs) override;

  WinsockSession winsock_;
  Environment env_;
  const StopSignal& stop_;
  ConsoleClaim* claim_;
  std::unique_ptr<LineIo> in_;    // receives; null: no line, no carrier
  std::unique_ptr<LineIo> ownOut_;  // sends, where it is another handle
  LineIo* out_ = nullptr;         // sends: in_ or ownOut_
  bool watching_ = false;
  bool lost_ = false;  // a read, write or wait saw the line hang up
  bool modemLines_ = false;
  bool device_ = false;  // opened by name; else the pause's write-out ends
                         // with the pause's time
  LineCoding coding_;
  LineSender sender_;  // paced, or gathering what is not yet written
  TelnetReceiver telnet_;
  unsigned char buffer_[4096] = {};
  std::size_t head_ = 0;
  std::size_t tail_ = 0;
};

}  // namespace doorman
