// The run log's one line (DOORMAN_LOG), the same on every system: what a
// run's trace says of it, in logfmt. Each system's RunLog writes it
// (platform/run_log.h on Linux, platform/run_log-win32.h on Windows).
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "door/run_trace.h"
#include "platform/sandbox.h"

namespace doorman {

// DOORMAN_LOG's value that names the system log rather than a file. Linux
// only: on Windows the door writes no run log for it (doorman-check says
// so), and any other value is a file there too.
inline constexpr std::string_view kSyslogTarget = "syslog";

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
  // was set up, or the system has no sandbox (Windows).
  std::optional<SandboxOutcome> sandbox;
};

// What `trace` of a run that ended with `summary` says for the line: the
// record, port, file, summary, reason and line. The time, pid and seconds
// are the log's own.
RunLogEntry runLogEntry(const RunTrace& trace, const RunSummary& summary);

// The line, ending in a new line: time, pid, record, port, file, result,
// then reason and line when there is one, lines, bytes, seconds, and
// sandbox (on or off, with sandbox_reason when off) when the run was set
// up. Values with blanks, quotes, "=" or other bytes are quoted, with \"
// \\ and \xNN escapes.
std::string runLogLine(const RunLogEntry& entry);

}  // namespace doorman
