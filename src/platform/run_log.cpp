#include "platform/run_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "door/run_verdict.h"
#include "platform/syslog_socket.h"

namespace doorman {

namespace {

bool plain(unsigned char c) {
  return c > 0x20 && c < 0x7F && c != '"' && c != '=' && c != '\\';
}

void appendValue(std::string& out, std::string_view value) {
  bool quote = value.empty();
  for (char c : value) quote = quote || !plain(static_cast<unsigned char>(c));
  if (!quote) {
    out += value;
    return;
  }
  out += '"';
  for (char c : value) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
      out += escaped;
    }
  }
  out += '"';
}

void appendField(std::string& out, const char* key, std::string_view value) {
  if (!out.empty()) out += ' ';
  out += key;
  out += '=';
  appendValue(out, value);
}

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

std::string runLogLine(const RunLogEntry& e) {
  std::string line;
  std::tm utc{};
  ::gmtime_r(&e.time, &utc);
  char time[32];
  std::strftime(time, sizeof time, "%Y-%m-%dT%H:%M:%SZ", &utc);
  appendField(line, "time", time);
  appendField(line, "pid", std::to_string(e.pid));
  appendField(line, "record", e.record ? std::to_string(*e.record) : "none");
  appendField(line, "port",
              e.local  ? "local"
              : e.port ? std::to_string(*e.port)
                       : "none");
  appendField(line, "file", e.file.empty() ? "none" : e.file);
  appendField(line, "result", resultName(e.summary.result));
  if (!e.reason.empty()) {
    appendField(line, "reason", e.reason);
    if (e.line > 0) appendField(line, "line", std::to_string(e.line));
  }
  appendField(line, "lines", std::to_string(e.summary.linesShown));
  appendField(line, "bytes", std::to_string(e.summary.bytesSent));
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", e.seconds);
  appendField(line, "seconds", seconds);
  line += '\n';
  return line;
}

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
  RunLogEntry entry;
  entry.pid = pid_;
  if (drop) entry.record = drop->recordNumber;
  if (const auto port = callerPort()) {
    entry.local = *port == 0;
    if (*port > 0) entry.port = *port;
  }
  entry.file = chosenDisplayFile();
  entry.summary = summary;
  const RunVerdict verdict = runVerdict(*this);
  entry.reason = verdict.reason;
  entry.line = verdict.line;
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
