#include "platform/run_log.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/syslog_socket.h"

namespace doorman {

namespace {

// Writes the whole line in one write, or nothing.
void appendToFile(const std::string& path, const std::string& line) {
  // Non-blocking, so a FIFO without a reader (or a full one) is skipped
  // instead of holding the door.
  const int fd = ::open(path.c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY |
                            O_NONBLOCK,
                        0644);
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t n = ::write(fd, line.data(), line.size());
  ::close(fd);
}

}  // namespace

RunLog::RunLog(std::string target, std::string syslogSocket)
    : target_(std::move(target)),
      syslogSocket_(std::move(syslogSocket)),
      start_(std::chrono::steady_clock::now()),
      pid_(static_cast<long>(::getpid())) {}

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
  const std::string line = runLogLine(entry);
  if (target_ == "syslog") {
    sendToSyslog(syslogSocket_, "doorman", entry.pid, line);
  } else {
    appendToFile(target_, line);
  }
}

}  // namespace doorman
