// The opt-in run log (DOORMAN_LOG) on Linux: one logfmt line per run
// (platform/run_log_line.h), built from
// what the run observer was told and written once, when runDoor reports the
// end of the run (after the drain wait, before the caller's line is closed,
// so a host that kills the door once that line ends cannot lose it; the
// seconds stop there). DOORMAN_LOG=syslog sends it to
// syslog (facility user, ident doorman); any other value is a file that the
// line is appended to (O_APPEND, one write, so lines from many nodes never
// interleave). The file is opened, or the socket to syslog connected, when
// the log is made, before the sandbox (platform/sandbox.h) takes the right
// to. A log that cannot be opened or written is skipped: the run is
// exactly what it would be without it.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "door/run_trace.h"
#include "platform/run_log_line.h"
#include "platform/sandbox.h"

namespace doorman {

// Keeps what the run's verdict needs (door/run_trace.h, without the token
// notes the verdict has no use for) and writes the line when the run ends.
class RunLog : public RunTrace {
 public:
  // `target`: "syslog" or a file path, opened now. `syslogSocket` is where
  // syslog listens.
  explicit RunLog(const std::string& target,
                  const std::string& syslogSocket = "/dev/log");
  ~RunLog() override;
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  // The line tells what `sandbox` came to.
  void watch(const Sandbox& sandbox) { sandbox_ = &sandbox; }

  void token(TokenNote note, std::size_t column,
             std::string_view token) override;
  void runEnded(const RunSummary& summary) override;
  bool watchesLines() const override { return false; }

 private:
  bool syslog_ = false;
  int fd_ = -1;  // the file, or the socket to syslog; -1: skipped
  std::chrono::steady_clock::time_point start_;
  long pid_ = 0;
  const Sandbox* sandbox_ = nullptr;
};

}  // namespace doorman
