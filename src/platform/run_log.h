// The opt-in run log (DOORMAN_LOG): one logfmt line per run, built from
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
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "door/run_trace.h"
#include "platform/sandbox.h"

namespace doorman {

// What one log line says.
struct RunLogEntry {
  std::time_t time = 0;  // when the run ended (written as UTC)
  long pid = 0;
  std::optional<int> record;
  // The port the drop file named, or a local caller; neither: the run
  // ended before the drop file said.
  std::optional<int> port;
  bool local = false;
  std::string file;         // the display file chosen, empty: none
  RunSummary summary;
  // Why the run did not show the whole screen and simply end, in
  // doorman-check's words (door/run_verdict.h); empty: it did. The display
  // line it ended at; 0: none.
  std::string reason;
  long line = 0;
  double seconds = 0;
  // What entering the sandbox came to; nothing: the run ended before it
  // was set up.
  std::optional<SandboxOutcome> sandbox;
};

// The line, ending in a new line: time, pid, record, port, file, result,
// then reason and line when there is one, lines, bytes, seconds, and
// sandbox (on or off, with sandbox_reason when off) when the run was set
// up. Values
// with blanks, quotes, "=" or other bytes are quoted, with \" \\ and \xNN
// escapes.
std::string runLogLine(const RunLogEntry& entry);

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
