// The caller's line on Linux. Port n is the line named by DOORMAN_COM<n>
// (see line_value.h), else the one the drop file names, else the device
// /dev/ttyS<n-1>.
//
// A terminal (a device opened by path, or an inherited pseudo-terminal or
// serial line) is made raw and put back exactly as it was on close (except
// HUPCL on a device with modem lines that the door opened, cleared so DTR
// stays up); one that refuses the raw settings, or whose rate cannot be
// set there (terminal.h), has no carrier. A device is opened non-blocking
// without becoming the controlling terminal. Carrier is DCD on a line with
// modem lines, looked at at least once a second while poll waits; on a
// pseudo-terminal it is the other side being open. A line with modem lines
// is paced: send returns once the bytes have left it.
//
// A socket or a pipe gets no terminal settings; its carrier is lost at the
// end of input, a hang-up or error condition, or a failed read or write
// (EIO, EPIPE, ECONNRESET). Everything that paces nothing (pseudo-
// terminals, sockets, pipes) gathers sends, up to 4 KiB on a pseudo-
// terminal and 64 KiB on a socket or pipe, and writes them together; poll
// and flush write them out first. Every wait sleeps in waitFor, so the
// host's stop ends it; on a line other than a device the write-out before
// a pause gives up when the pause's time is over.
//
// With ",utf8" and ",telnet" the bytes are coded as line_coding.h says, and
// on telnet the received bytes go through TelnetReceiver. With ",pace" a
// line without modem lines is paced by line_pacer.h as a device is by its
// hardware: nothing is gathered, and send returns once the bytes are on
// the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "door/io/serial_link.h"
#include "platform/console_claim.h"
#include "platform/environment.h"
#include "platform/stop_signal.h"
#include "serial/line_channel.h"
#include "serial/line_coding.h"
#include "serial/line_sender.h"
#include "serial/line_value.h"
#include "serial/port_device.h"
#include "serial/telnet_filter.h"
#include "serial/terminal.h"

namespace doorman {

class CallerLink : public SerialLink, private LineDrive {
 public:
  // `claim`, when given, tells the local console what the run's line
  // takes of it; open sets it. A terminal is reached through `calls`.
  CallerLink(Environment env, const StopSignal& stop,
             ConsoleClaim* claim = nullptr,
             const TerminalCalls& calls = kernelCalls());
  ~CallerLink() override;
  CallerLink(const CallerLink&) = delete;
  CallerLink& operator=(const CallerLink&) = delete;

  void open(const LineRequest& request) override;
  void setCarrierWatch(int mode) override;
  void send(std::string_view bytes) override;
  bool takesRuns() const override { return in_.ok() && sender_.takesRuns(); }
  void sendLines(std::string_view lines) override;
  void flush() override;
  bool poll(int waitMs) override;
  std::uint8_t readByte() override;
  void close() override;

 private:
  // A terminal whose settings the door changed and puts back.
  struct Held {
    int fd = -1;
    TerminalSettings saved;
  };

  void openDevice(const std::string& path);
  void openStandardIo();
  void openChannel(Channel channel);
  bool holdTerminal(Held& held, int fd, const LineRequest& request);
  bool carrier() const;
  void watchCarrier() const;  // throws CarrierLost when watched and gone
  bool hungUp() const;
  bool fill();                // reads what waits when the buffer is empty
  // LineDrive, for the sender.
  std::size_t writeAll(std::string_view bytes, int limitMs) override;
  bool lineLost() const override { return lost_; }
  long long nowMs() const override { return monotonicMs(); }
  void drain() override;
  std::int64_t nowUs() override;
  void write(std::string_view bytes) override;
  void sleepUntil(std::int64_t untilUs) override;

  Environment env_;
  const StopSignal& stop_;
  ConsoleClaim* claim_;
  const TerminalCalls& calls_;
  Channel in_;   // receives; in_.ok() false: no line, no carrier
  Channel out_;  // sends; the same descriptor as in_ but with stdio
  Held held_[2];  // the receiving terminal, and a second one that sends
  bool watching_ = false;
  bool lost_ = false;  // a read, write or wait saw the line hang up
  bool modemLines_ = false;
  bool stream_ = false;  // a socket or pipe: no terminal at either end
  bool device_ = false;  // opened by path; else the pause's write-out
                         // ends with the pause's time
  int savedLines_ = 0;
  std::uint32_t rate_ = 0;  // the line's output rate, 0 when unknown
  LineCoding coding_;
  LineSender sender_;  // paced, or gathering what is not yet written
  TelnetReceiver telnet_;
  unsigned char buffer_[4096] = {};
  std::size_t head_ = 0;
  std::size_t tail_ = 0;
};

}  // namespace doorman
