#include "platform/run_log-win32.h"

#include <windows.h>

#include <ctime>
#include <utility>

#include "platform/wide_text-win32.h"

namespace doorman {

namespace {

// Appends the whole line in one write, or nothing.
void appendToFile(const std::string& target, const std::string& line) {
  const std::wstring path = widenUtf8(target);
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // Reading too is what the lock asks; a file that grants appending only
  // gets the line without it.
  bool lockable = true;
  HANDLE file = ::CreateFileW(path.c_str(), FILE_APPEND_DATA | FILE_READ_DATA,
                              share, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    lockable = false;
    file = ::CreateFileW(path.c_str(), FILE_APPEND_DATA, share, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) return;
  if (::GetFileType(file) == FILE_TYPE_DISK) {
    OVERLAPPED lock{};
    lock.Offset = 0xFFFFFFFE;
    lock.OffsetHigh = 0x7FFFFFFF;
    const bool locked =
        lockable &&
        ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &lock) != 0;
    OVERLAPPED end{};  // all ones: at the end of the file
    end.Offset = 0xFFFFFFFF;
    end.OffsetHigh = 0xFFFFFFFF;
    DWORD written = 0;
    ::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written,
                &end);
    if (locked) ::UnlockFileEx(file, 0, 1, 0, &lock);
  }
  ::CloseHandle(file);
}

}  // namespace

RunLog::RunLog(std::string target)
    : target_(std::move(target)),
      start_(std::chrono::steady_clock::now()),
      pid_(static_cast<long>(::GetCurrentProcessId())) {}

void RunLog::token(TokenNote note, std::size_t column,
                   std::string_view text) {
  // Only an unclosed "@" that ends the display has a place in the line.
  if (note == TokenNote::kUnclosedEnds) RunTrace::token(note, column, text);
}

void RunLog::runEnded(const RunSummary& summary) {
  RunTrace::runEnded(summary);
  if (target_ == kSyslogTarget) return;  // no syslog on Windows
  RunLogEntry entry = runLogEntry(*this, summary);
  entry.pid = pid_;
  entry.time = std::time(nullptr);
  entry.seconds = std::chrono::duration<double>(
                      std::chrono::steady_clock::now() - start_)
                      .count();
  appendToFile(target_, runLogLine(entry));
}

}  // namespace doorman
