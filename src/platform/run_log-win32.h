// The opt-in run log (DOORMAN_LOG) on Windows: the same one line a run as
// on Linux (platform/run_log_line.h), from what the run observer was told,
// written when runDoor reports the end of the run. The value is a file
// path (UTF-8, from the environment), opened then for appending, shared
// with every access; the line goes on its end in one WriteFile, whole,
// however many doors write at once: every door appends under the same
// lock (a byte far past the end, so readers never meet it), since wine
// appends at an end it looked up before (measured with wine 8.0, 8
// writers of 500 lines each: 70% of the lines lost on handles kept open,
// 4% with writes at the end of the file, none under the lock). A path
// that is not a file on a disk (a device, a pipe) is skipped.
// "syslog" (kSyslogTarget) names no file: there is no syslog on Windows,
// so the door writes no run log for it, and doorman-check says so. A log
// that cannot be opened or written is skipped: the run is exactly what it
// would be without it.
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
  explicit RunLog(std::string target);

  void token(TokenNote note, std::size_t column,
             std::string_view token) override;
  void runEnded(const RunSummary& summary) override;
  bool watchesLines() const override { return false; }

 private:
  std::string target_;
  std::chrono::steady_clock::time_point start_;
  long pid_ = 0;
};

}  // namespace doorman
