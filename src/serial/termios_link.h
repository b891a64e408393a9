// The serial link on a Linux terminal device. Port n is the device named by
// DOORMAN_COM<n>, or /dev/ttyS<n-1> when that is unset. The device is opened
// non-blocking without becoming the controlling terminal, made raw, and put
// back exactly as it was on close (except HUPCL, cleared so DTR stays up).
// Carrier is DCD on a device with modem lines; on a pseudo-terminal it is
// the other side being open. A device with modem lines is paced: send
// returns once the bytes have left it. A pseudo-terminal paces nothing, so
// sends are gathered up to 4 KiB and written together; poll and flush
// write them out first. Every wait sleeps in waitFor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/environment.h"
#include "platform/stop_signal.h"
#include "serial/port_rate.h"
#include "door/io/serial_link.h"

namespace doorman {

// The device path for port `commPort` (from 1): DOORMAN_COM<n> when set,
// else `hostLine` when the drop file named the line, else /dev/ttyS<n-1>;
// empty when there is none.
std::string portDevice(const Environment& env, int commPort,
                       const std::string& hostLine = {});

class TermiosLink : public SerialLink {
 public:
  TermiosLink(Environment env, const StopSignal& stop);
  ~TermiosLink() override;
  TermiosLink(const TermiosLink&) = delete;
  TermiosLink& operator=(const TermiosLink&) = delete;

  void open(const LineRequest& request) override;
  void setCarrierWatch(int mode) override;
  void send(std::string_view bytes) override;
  void flush() override;
  bool poll(int waitMs) override;
  std::uint8_t readByte() override;
  void close() override;

 private:
  bool carrier() const;
  void watchCarrier() const;  // throws CarrierLost when watched and gone
  bool fill();                // reads what waits when the buffer is empty
  void writePending();
  void writeAll(std::string_view bytes);
  void drain();

  Environment env_;
  const StopSignal& stop_;
  int fd_ = -1;  // open and set up; -1: no device, no carrier
  bool watching_ = false;
  bool lost_ = false;  // a write or wait saw the pseudo-terminal hang up
  bool modemLines_ = false;
  int savedLines_ = 0;
  PortSettings saved_;
  std::uint32_t rate_ = 0;  // the line's output rate, 0 when unknown
  std::string pending_;  // sent to a pseudo-terminal, not yet written
  unsigned char buffer_[4096] = {};
  std::size_t head_ = 0;
  std::size_t tail_ = 0;
};

}  // namespace doorman
