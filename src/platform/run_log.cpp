#include "platform/run_log.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/syslog_socket.h"

namespace doorman {

namespace {

// A file to append lines to, or -1.
int openForAppending(const std::string& path) {
  // Non-blocking, so a FIFO without a reader (or a full one) is skipped
  // instead of holding the door.
  return ::open(path.c_str(),
                O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY |
                    O_NONBLOCK,
                0644);
}

}  // namespace

RunLog::RunLog(const std::string& target, const std::string& syslogSocket)
    : syslog_(target == kSyslogTarget),
      fd_(syslog_ ? connectSyslog(syslogSocket) : openForAppending(target)),
      start_(std::chrono::steady_clock::now()),
      pid_(static_cast<long>(::getpid())) {}

RunLog::~RunLog() {
  if (fd_ >= 0) ::close(fd_);
}

void RunLog::token(TokenNote note, std::size_t column,
                   std::string_view text) {
  // Only an unclosed "@" that ends the display has a place in the line.
  if (note == TokenNote::kUnclosedEnds) RunTrace::token(note, column, text);
}

void RunLog::runEnded(const RunSummary& summary) {
  RunTrace::runEnded(summary);
  RunLogEntry entry = runLogEntry(*this, summary);
  entry.pid = pid_;
  entry.time = std::time(nullptr);
  entry.seconds = std::chrono::duration<double>(
                      std::chrono::steady_clock::now() - start_)
                      .count();
  if (sandbox_) entry.sandbox = sandbox_->outcome();
  if (fd_ < 0) return;
  const std::string line = runLogLine(entry);
  if (syslog_) {
    sendToSyslog(fd_, "doorman", entry.pid, line);
  } else {
    // The whole line in one write, or nothing.
    [[maybe_unused]] const ssize_t n = ::write(fd_, line.data(), line.size());
  }
}

}  // namespace doorman
