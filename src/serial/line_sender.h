// How the door's sends go onto the caller's line, on every system. A line
// that ",pace" paces goes through LinePacer (line_pacer.h); one that its
// modem lines pace is written at once and waited out (drain); any other
// paces nothing and gathers its sends in a LineOutbox: each send coded for
// the line (line_coding.h) and held, then written in one go once the held
// bytes reach the gather size (up to 4 KiB on a terminal or port, 64 KiB
// on a socket or pipe: a write per line would cost far more). Such a line
// takes runs of lines, and the link writes out what is held before every
// wait for a key and at shutdown. Pure: the writes, waits and the clock
// come through LineDrive, the system's link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "serial/line_coding.h"
#include "serial/line_pacer.h"

namespace doorman {

class LineSink {
 public:
  virtual ~LineSink() = default;
  // Writes from `bytes` until all are written, `limitMs` has passed
  // (negative: no limit) or the line is lost; how many were written.
  // Throws as the link's send does.
  virtual std::size_t writeAll(std::string_view bytes, int limitMs) = 0;
  // Whether a write or wait found the line gone.
  virtual bool lineLost() const = 0;
  // The monotonic clock the link's waits go by, in milliseconds.
  virtual long long nowMs() const = 0;
};

// The system's link, as the sender drives it.
class LineDrive : public LineSink, public PaceLine {
 public:
  // Waits until what was written has left a line with modem lines.
  virtual void drain() = 0;
};

class LineOutbox {
 public:
  // Starts afresh, holding nothing: sends coded with `coding`, gathered up
  // to `gather` bytes.
  void reset(LineCoding coding = {}, std::size_t gather = 0);

  // Holds `bytes`, coded; writes out all that is held once it reaches the
  // gather size. Plain bytes of the gather size or more, with nothing
  // held, are written as they come, without a copy.
  void send(std::string_view bytes, LineSink& sink);
  // A run of plain lines (door/io/plain_lines.h) as the line sends them:
  // each line's text coded, then LF CR.
  void sendLines(std::string_view lines, LineSink& sink);
  // Codes `bytes` and writes them at once, holding nothing.
  void sendNow(std::string_view bytes, LineSink& sink);

  // Writes out all that is held. With a limit, what is not written by then
  // stays for the next write, unless the line was lost meanwhile; what is
  // written or dropped is never written twice, a throw included.
  void writeOut(LineSink& sink, int limitMs = -1);
  // Before a wait of `waitMs` (negative: no limit) for the caller's key:
  // writes out what is held, within the wait's own time unless `whole`
  // (then all of it); how much of the wait is left.
  int writeOutBefore(int waitMs, bool whole, LineSink& sink);

  bool empty() const { return pending_.empty(); }

 private:
  LineCoding coding_;
  std::size_t gather_ = 0;
  std::string pending_;  // sent, not yet written
  std::string coded_;    // sendNow's, kept with its storage
};

class LineSender {
 public:
  // Starts afresh for a line coded with `coding`: paced by its modem
  // lines, else at `paceSpeed` bit/s (0: not paced), else gathering up to
  // `gather` bytes.
  void reset(LineCoding coding = {}, std::size_t gather = 0,
             bool modemLines = false, std::int32_t paceSpeed = 0);
  // Whether the line takes runs of lines: it paces nothing.
  bool takesRuns() const { return !modemLines_ && !pacer_; }
  void send(std::string_view bytes, LineDrive& line);
  // A run of plain lines, on a line that takes runs.
  void sendLines(std::string_view lines, LineDrive& line);
  LineOutbox& outbox() { return outbox_; }

 private:
  bool modemLines_ = false;
  // On the heap: GCC 14 takes an optional's emplace after a reset here
  // for a read of the string it never built (-Wmaybe-uninitialized).
  std::unique_ptr<LinePacer> pacer_;
  LineOutbox outbox_;
};

}  // namespace doorman
