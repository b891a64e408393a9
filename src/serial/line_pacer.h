// A caller's line held to a modem's pace: no faster than 10 bits a byte
// (8N1) at `speed` bit/s, counted as the bytes go on the wire (after the
// line's UTF-8 coding and telnet's 0xFF doubling). A send goes out in
// slices of about 10 ms of line time at most (one byte at the slowest
// speeds); each slice is written once its line time is over, so send
// returns when its bytes are on the line, as a device with modem lines
// does. A send that follows within a slice's time of the line going idle
// carries on its line time, so the door's own work between lines costs the
// caller nothing; after a longer gap (a pause) the line starts afresh.
// Pure: the time, the writes and the sleeps come through PaceLine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "serial/line_coding.h"

namespace doorman {

class PaceLine {
 public:
  virtual ~PaceLine() = default;
  // A steady clock, in microseconds.
  virtual std::int64_t nowUs() = 0;
  // Writes all of `bytes` to the line; throws as the link's send does.
  virtual void write(std::string_view bytes) = 0;
  // Sleeps until `untilUs` or, earlier, until the line wakes it; throws
  // at the host's stop or when the carrier is gone.
  virtual void sleepUntil(std::int64_t untilUs) = 0;
};

class LinePacer {
 public:
  LinePacer(std::int32_t speed, LineCoding coding);
  // Codes `bytes` for the line and sends them at the pace.
  void send(std::string_view bytes, PaceLine& line);
  // Bytes in one slice, and the line time of `bytes` bytes.
  std::size_t sliceBytes() const { return slice_; }
  std::int64_t lineTimeUs(std::uint64_t bytes) const;

 private:
  void pace(std::string_view wire, PaceLine& line);

  std::int32_t speed_;
  LineCoding coding_;
  std::size_t slice_;
  // The line's time runs from origin_; sent_ bytes have gone since, and
  // the line is idle from origin_ + lineTimeUs(sent_).
  std::int64_t origin_ = 0;
  std::uint64_t sent_ = 0;
  bool started_ = false;
  std::string coded_;  // kept from send to send with its storage
};

}  // namespace doorman
