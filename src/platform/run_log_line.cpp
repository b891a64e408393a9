/*
 * Turns a run's trace into one logfmt line in two steps: runLogEntry copies what the trace and
 * summary say, and runLogLine formats the entry once its owner has filled in time, pid and
 * seconds. Each field goes through appendField, which separates and quotes, so a value cannot
 * split the line or pass for another field. Nothing here does I/O or keeps state between calls.
 */
#include "platform/run_log_line.h"

#include <chrono>
#include <cstdio>

#include "door/run_verdict.h"

namespace doorman {

namespace {

bool plain(unsigned char c) {
  return c > 0x20 && c < 0x7F && c != '"' && c != '=' && c != '\\';
}

void appendValue(std::string& out, std::string_view value) {
  // An empty value is quoted too, so the field reads key="" and not a bare key=.
  bool quote = value.empty();
  for (char c : value) quote = quote || !plain(static_cast<unsigned char>(c));
  if (!quote) {
    out += value;
    return;
  }
  out += '"';
  for (char c : value) {
    // As an unsigned char, byte 0xE9 stays 233; where char is signed it would be negative and
    // print as more than two hex digits.
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      // A backslash, x, two digits and the closing null fill the five bytes exactly: a line feed
      // becomes \x0A.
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

// YYYY-MM-DDTHH:MM:SSZ, worked out from the count itself: no system's
// calendar call, and right for any 64-bit time.
std::string utcTime(std::time_t time) {
  using namespace std::chrono;
  const sys_seconds at{seconds{static_cast<long long>(time)}};
  // floor rounds down before 1970 as well: time -1 falls on 1969-12-31 with 86399 seconds left,
  // which is 23:59:59.
  const sys_days day = floor<days>(at);
  const year_month_day date{day};
  const hh_mm_ss clock{at - day};
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ",
                static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()),
                static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

}  // namespace

RunLogEntry runLogEntry(const RunTrace& trace, const RunSummary& summary) {
  RunLogEntry entry;
  if (trace.drop) entry.record = trace.drop->recordNumber;
  if (const auto port = trace.callerPort()) {
    // Port 0 sets local and leaves port empty; a negative port sets neither, so the line says
    // none.
    entry.local = *port == 0;
    if (*port > 0) entry.port = *port;
  }
  entry.file = trace.chosenDisplayFile();
  entry.summary = summary;
  const RunVerdict verdict = runVerdict(trace);
  entry.reason = verdict.reason;
  entry.line = verdict.line;
  return entry;
}

std::string runLogLine(const RunLogEntry& e) {
  std::string line;
  appendField(line, "time", utcTime(e.time));
  appendField(line, "pid", std::to_string(e.pid));
  appendField(line, "record", e.record ? std::to_string(*e.record) : "none");
  appendField(line, "port",
              e.local  ? "local"
              : e.port ? std::to_string(*e.port)
                       : "none");
  appendField(line, "file", e.file.empty() ? "none" : e.file);
  appendField(line, "result", resultName(e.summary.result));
  // A line number is logged only beside a reason; without one, both fields are left out.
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

}  // namespace doorman
