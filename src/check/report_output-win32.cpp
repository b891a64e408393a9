#include "check/report_output.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/wide_text-win32.h"

namespace doorman {

namespace {

HANDLE output() { return ::GetStdHandle(STD_OUTPUT_HANDLE); }

}  // namespace

ReportOutput::ReportOutput() {
  DWORD mode = 0;
  console_ = ::GetConsoleMode(output(), &mode) != 0;
  mode_ = mode;
  if (!console_ || std::getenv("NO_COLOR") != nullptr) return;
  // A console shows ANSI colours once it processes them; one too old to
  // do so gets none.
  constexpr DWORD kAnsi = ENABLE_VIRTUAL_TERMINAL_PROCESSING;
  if (mode & kAnsi) {
    colour_ = true;
  } else if (::SetConsoleMode(output(), mode | kAnsi)) {
    colour_ = restore_ = true;
  }
}

ReportOutput::~ReportOutput() {
  if (restore_) ::SetConsoleMode(output(), mode_);
}

void ReportOutput::write(std::string_view text) {
  // A console takes text as UTF-16; a file or a pipe gets the bytes, with
  // no CR put before each LF.
  if (console_ && !text.empty()) {
    const std::wstring wide = widenUtf8(text);
    for (std::size_t at = 0; at < wide.size();) {
      DWORD written = 0;
      const DWORD part = static_cast<DWORD>(
          std::min<std::size_t>(wide.size() - at, 16384));
      if (!::WriteConsoleW(output(), wide.data() + at, part, &written,
                           nullptr) ||
          written == 0) {
        return;
      }
      at += written;
    }
    return;
  }
  for (std::size_t at = 0; at < text.size();) {
    DWORD written = 0;
    const DWORD part =
        static_cast<DWORD>(std::min<std::size_t>(text.size() - at, 1 << 20));
    if (!::WriteFile(output(), text.data() + at, part, &written, nullptr) ||
        written == 0) {
      return;
    }
    at += written;
  }
}

}  // namespace doorman
