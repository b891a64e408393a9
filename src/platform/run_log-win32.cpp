#include "platform/run_log-win32.h"

#include <ctime>

#include "platform/wide_text-win32.h"

namespace doorman {

namespace {

HANDLE openForAppending(const std::string& target) {
  if (target == kSyslogTarget) return INVALID_HANDLE_VALUE;
  const HANDLE file = ::CreateFileW(
      widenUtf8(target).c_str(), FILE_APPEND_DATA,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE && ::GetFileType(file) != FILE_TYPE_DISK) {
    ::CloseHandle(file);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

}  // namespace

RunLog::RunLog(const std::string& target)
    : file_(openForAppending(target)),
      start_(std::chrono::steady_clock::now()),
      pid_(static_cast<long>(::GetCurrentProcessId())) {}

RunLog::~RunLog() {
  if (file_ != INVALID_HANDLE_VALUE) ::CloseHandle(file_);
}

void RunLog::token(TokenNote note, std::size_t column,
                   std::string_view text) {
  // Only an unclosed "@" that ends the display has a place in the line.
  if (note == TokenNote::kUnclosedEnds) RunTrace::token(note, column, text);
}

void RunLog::runEnded(const RunSummary& summary) {
  RunTrace::runEnded(summary);
  if (file_ == INVALID_HANDLE_VALUE) return;
  RunLogEntry entry = runLogEntry(*this, summary);
  entry.pid = pid_;
  entry.time = std::time(nullptr);
  entry.seconds = std::chrono::duration<double>(
                      std::chrono::steady_clock::now() - start_)
                      .count();
  const std::string line = runLogLine(entry);
  // The whole line in one write, or nothing.
  DWORD written = 0;
  ::WriteFile(file_, line.data(), static_cast<DWORD>(line.size()), &written,
              nullptr);
}

}  // namespace doorman
