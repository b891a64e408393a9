// The opt-in run log (DOORMAN_LOG) on Linux: one logfmt line per run
// (platform/run_log_line.h), built from
// what the run observer was told and written once, when runDoor reports the
// end of the run (after the drain wait, before the caller's line is closed,
// so a host that kills the door once that line ends cannot lose it; the
// seconds stop there). DOORMAN_LOG=syslog sends it to
// syslog (facility user, ident doorman); any other value is a file that the
// line is appended to (O_APPEND, one write, so lines from many nodes never
// interleave). A log that cannot be opened or written is skipped: the run
// is exactly what it would be without it.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "door/run_trace.h"
#include "platform/run_log_line.h"

namespace doorman {

// Keeps what the run's verdict needs (door/run_trace.h, without the token
// notes the verdict has no use for) and writes the line when the run ends.
class RunLog : public RunTrace {
 public:
  // `target`: "syslog" or a file path. `syslogSocket` is where syslog
  // listens.
  explicit RunLog(std::string target, std::string syslogSocket = "/dev/log");

  void token(TokenNote note, std::size_t column,
             std::string_view token) override;
  void runEnded(const RunSummary& summary) override;
  bool watchesLines() const override { return false; }

 private:
  std::string target_;
  std::string syslogSocket_;
  std::chrono::steady_clock::time_point start_;
  long pid_ = 0;
};

}  // namespace doorman
