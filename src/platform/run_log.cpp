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
  if (e.sandbox) {
    appendField(line, "sandbox", e.sandbox->on ? "on" : "off");
    if (!e.sandbox->on) appendField(line, "sandbox_reason", e.sandbox->reason);
  }
  line += '\n';
  return line;
}

RunLog::RunLog(const std::string& target, const std::string& syslogSocket)
    : syslog_(target == "syslog"),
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
