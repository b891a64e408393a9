/*
 * Lets a test see and drive the console it runs in. Reading takes a snapshot of the visible window
 * (text rows, cursor, attributes), which the text, count and describe helpers then work on without
 * touching the console again. Keys go in either as records put straight into the console's input,
 * or as raw bytes written to the terminal that an environment variable names. Apart from that
 * terminal, all of it goes through the process's standard handles.
 */
#include "win32/support/console_window.h"

#include <cstdlib>

#include "platform/wide_text-win32.h"
#include "win32/support/win_process.h"

namespace doorman::test {

// GetConsoleMode fails on a pipe or a file, so success on both handles means that both are a
// console's.
bool inConsole() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) &&
         ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode);
}

std::u16string ConsoleWindow::text(int r) const {
  // Works on a copy, so the stored row keeps its full width; a row number outside the window
  // throws.
  std::u16string row = rows.at(static_cast<std::size_t>(r));
  while (!row.empty() && row.back() == u' ') row.pop_back();
  return row;
}

int ConsoleWindow::count(const std::u16string& what) const {
  int n = 0;
  for (const std::u16string& row : rows) {
    // Counts rows, not occurrences: a row holding the text twice adds 1, and text that wraps onto
    // the next row is not found.
    if (row.find(what) != std::u16string::npos) ++n;
  }
  return n;
}

ConsoleWindow readConsoleWindow() {
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ConsoleWindow window;
  if (!::GetConsoleScreenBufferInfo(out, &info)) return window;
  const SHORT width = info.dwSize.X;
  // Bottom is inclusive: a window from row 10 to row 34 has 25 rows.
  const SHORT height =
      static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
  std::vector<CHAR_INFO> cells(static_cast<std::size_t>(width * height));
  // The region is in buffer coordinates with inclusive edges: the buffer's full width, but only
  // the rows in view.
  SMALL_RECT region{0, info.srWindow.Top, static_cast<SHORT>(width - 1),
                    info.srWindow.Bottom};
  ::ReadConsoleOutputW(out, cells.data(), COORD{width, height}, COORD{0, 0},
                       &region);
  window.columns = width;
  for (SHORT y = 0; y < height; ++y) {
    std::u16string row;
    for (SHORT x = 0; x < width; ++x) {
      // The cells lie row after row: at width 80, column 5 of row 2 is cell 165.
      row += static_cast<char16_t>(cells[y * width + x].Char.UnicodeChar);
    }
    window.rows.push_back(row);
  }
  // The buffer's cursor row becomes a window row: 12 with the window's top at 10 gives 2.
  window.cursor = COORD{info.dwCursorPosition.X,
                        static_cast<SHORT>(info.dwCursorPosition.Y -
                                           info.srWindow.Top)};
  window.attributes = info.wAttributes;
  return window;
}

void clearConsoleWindow() {
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(out, &info)) return;
  // The fill runs on from row to row, so one count covers the visible rows. Only characters
  // change; colours and the cursor stay.
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) *
                      static_cast<DWORD>(info.srWindow.Bottom -
                                         info.srWindow.Top + 1);
  DWORD done = 0;
  ::FillConsoleOutputCharacterW(out, L' ', cells, COORD{0, info.srWindow.Top},
                                &done);
}

void putKeyEvent(const Key& key, bool down) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  KEY_EVENT_RECORD& k = record.Event.KeyEvent;
  k.bKeyDown = down;
  k.wRepeatCount = 1;
  k.wVirtualKeyCode = key.vk;
  k.wVirtualScanCode = key.scan;
  k.uChar.UnicodeChar = key.ch;
  k.dwControlKeyState = key.state;
  DWORD written = 0;
  ::WriteConsoleInputW(::GetStdHandle(STD_INPUT_HANDLE), &record, 1, &written);
}

void typeKeys(const std::vector<Key>& keys) {
  for (const Key& key : keys) {
    putKeyEvent(key, true);
    // Each press is followed by its release, as from a real keyboard.
    putKeyEvent(key, false);
  }
}

bool typeOnTerminal(const std::string& bytes) {
  const char* fifo = std::getenv("DOORMAN_CONSOLE_TERMINAL");
  if (fifo == nullptr) return false;
  const HANDLE terminal =
      ::CreateFileW(widenUtf8(systemPath(fifo)).c_str(), GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
  if (terminal == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // A partial write counts as failure too.
  const bool ok = ::WriteFile(terminal, bytes.data(),
                              static_cast<DWORD>(bytes.size()), &written,
                              nullptr) &&
                  written == bytes.size();
  ::CloseHandle(terminal);
  return ok;
}

std::string describe(const ConsoleWindow& window) {
  std::string text;
  for (std::size_t r = 0; r < window.rows.size(); ++r) {
    const std::u16string row = window.text(static_cast<int>(r));
    text += std::to_string(r) + "|" +
            narrowUtf8(std::wstring(row.begin(), row.end())) + "\n";
  }
  return text;
}

}  // namespace doorman::test
