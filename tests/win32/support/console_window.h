// The console a test runs in, as a program in the same console sees it:
// its window read back from the screen buffer (ReadConsoleOutputW), and
// keys put in its input buffer (WriteConsoleInputW), where the console's
// programs read them. Wine gives a program a console only on a terminal:
// such a test runs under support/in-console.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace doorman::test {

// Whether standard input and output are a console.
bool inConsole();

struct ConsoleWindow {
  int columns = 0;
  std::vector<std::u16string> rows;  // every cell of each row of the window
  COORD cursor{};                    // relative to the window's top
  WORD attributes = 0;               // the cells' colours, as written

  // Row `r` without its trailing blanks.
  std::u16string text(int r) const;
  // How many rows hold `what`.
  int count(const std::u16string& what) const;
};

ConsoleWindow readConsoleWindow();
// Blanks the whole window, so that what a program shows next is its own.
void clearConsoleWindow();

// Waits up to `ms` for `done` to hold of the window, reading it again each
// tick; the last reading either way.
template <typename Done>
ConsoleWindow waitForWindow(Done done, DWORD ms = 10000) {
  const ULONGLONG until = ::GetTickCount64() + ms;
  for (;;) {
    ConsoleWindow window = readConsoleWindow();
    if (done(window) || ::GetTickCount64() >= until) return window;
    ::Sleep(55);
  }
}

// One key pressed and let go, as the console's input buffer gets it.
struct Key {
  WORD vk = 0;
  WORD scan = 0;
  wchar_t ch = 0;
  DWORD state = 0;
};
void typeKeys(const std::vector<Key>& keys);
// A key event of the test's own making, down or up only.
void putKeyEvent(const Key& key, bool down);

// Bytes typed on the console's terminal (the FIFO that in-console names);
// false when there is none.
bool typeOnTerminal(const std::string& bytes);

// The console's window as UTF-8 text, a line a row, for failure messages.
std::string describe(const ConsoleWindow& window);

}  // namespace doorman::test
