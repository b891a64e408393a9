// The door's line to a remote caller. No operation reports an error: a link
// that could not be opened simply has no carrier, and once the carrier watch
// is set, send and poll throw CarrierLost when the carrier is gone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/io/plain_lines.h"

namespace doorman {

// What the door asks of the caller's line, from the drop file.
struct LineRequest {
  std::int16_t commPort = 0;   // from 1
  std::int32_t portSpeed = 0;  // 0 or less: the rate is left alone
  bool ctsFlow = false;        // flow control wanted
  // The line as the host's drop file names it (for example "fd:5,telnet"),
  // taken when no setting of the sysop's names port `commPort`; empty: the
  // port is the classic serial port of that number.
  std::string hostLine;
  // The connection speed (the drain estimate's): what ",pace" paces at.
  std::int32_t linkSpeed = 0;
};

class SerialLink {
 public:
  virtual ~SerialLink() = default;
  // Opens the line at `portSpeed` bits per second, 8 data bits, no parity,
  // one stop bit, raw, with flow control when asked. A `portSpeed` of 0 or
  // less leaves the rate and line format as they are. Bytes received from
  // now on wait in order until read.
  virtual void open(const LineRequest& request) = 0;
  // From now on send and poll watch the carrier.
  virtual void setCarrierWatch(int mode) = 0;
  // Sends the bytes in order and returns once they have left; with the
  // carrier gone the rest is dropped and CarrierLost is thrown. A line that
  // paces nothing may gather what it is sent (up to 64 KiB) and write it
  // later.
  virtual void send(std::string_view bytes) = 0;
  // Whether the display may hand this line runs of plain lines: true for a
  // line that paces nothing and finds its carrier gone only in the send or
  // poll that throws. The local screen then shows a run before the line
  // sends it; a paced line goes line by line, so that the sysop's screen
  // keeps step with the caller's.
  virtual bool takesRuns() const { return false; }
  // Sends a run of plain lines, each followed by LF CR, as send would send
  // them line by line, but may send them at once.
  virtual void sendLines(std::string_view lines) {
    std::string line;
    forEachPlainLine(lines, [this, &line](std::string_view text) {
      line.assign(text);
      line += "\n\r";
      send(line);
    });
  }
  // Writes out whatever send gathered; poll does so before it waits, and
  // the shutdown path before the drain wait.
  virtual void flush() = 0;
  // True when a received byte waits. Sleeps up to `waitMs` for one to
  // arrive (0: never waits). With the carrier gone: throws CarrierLost.
  virtual bool poll(int waitMs) = 0;
  // The oldest waiting byte, removed; 0 when none waits.
  virtual std::uint8_t readByte() = 0;
  // Restores the port as it was before open; does not wait for output.
  virtual void close() = 0;
};

}  // namespace doorman
