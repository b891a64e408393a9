// The real doorman.exe on the sysop's console, read back from the
// console's screen buffer by this test, which runs in the same console
// (support/in-console gives it one, 25 rows of 100 columns): every byte
// as its PC glyph, the control bytes acting, 80 columns and a free bottom
// row; keys from the console's input; Ctrl-C never stopping the door; the
// console as it was afterwards.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "win32/support/console_window.h"
#include "win32/support/door_start.h"

namespace doorman::test {
namespace {

const std::u16string kPrompt = u"Press any key to continue!";

// The test lives through the Ctrl-C it sends the door. (A handler, not
// SetConsoleCtrlHandler(nullptr, TRUE): the door would inherit that.)
BOOL WINAPI keepRunning(DWORD) { return TRUE; }

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!inConsole()) GTEST_SKIP() << "no console: run under support/in-console";
    ::SetConsoleCtrlHandler(keepRunning, TRUE);
  }

  // Starts the door on the console with `display` as 25.ans (on a board
  // of its own) and waits for its `prompts`-th pause to show.
  ConsoleWindow start(const std::string& display, int prompts = 1) {
    process_.reset();
    clearConsoleWindow();  // no prompt of an earlier run stays in sight
    door_ = std::make_unique<DoorTree>();
    localBoard(*door_);
    door_->display("25.ans", display);
    WinStart start = doorStart(*door_);
    start.input = WinStart::Input::kConsole;
    start.output = WinStart::Output::kConsole;
    start.run.timeoutMs = 20000;
    process_ = std::make_unique<WinProcess>(start);
    return waitForPrompts(prompts);
  }

  // The door waits in its `prompts`-th pause: the prompt drawn, and the
  // cursor after it (the door puts it there last).
  ConsoleWindow waitForPrompts(int prompts) {
    const ConsoleWindow window = waitForWindow([&](const ConsoleWindow& w) {
      return w.count(kPrompt) >= prompts &&
             w.cursor.X == static_cast<SHORT>(kPrompt.size());
    });
    EXPECT_GE(window.count(kPrompt), prompts) << describe(window);
    return window;
  }

  // Whether the door is still running after a moment to act.
  bool stillRunning() { return !process_->ended(300); }

  unsigned long end(const std::vector<Key>& keys = {{'X', 0x2D, L'x'}}) {
    typeKeys(keys);
    return process_->wait().status;
  }

  std::unique_ptr<WinProcess> process_;
  std::unique_ptr<DoorTree> door_;
};

std::u16string glyphs(const std::string& bytes) { return cp437ToUtf16(bytes); }

TEST_F(ConsoleTest, EveryByteShowsAsItsPcGlyphAndEscapeIsNoSequence) {
  // The control bytes that do not act (0 and 26 never reach the screen: a
  // display file drops 0 and ends at 26); every byte from 0x80 up, box
  // glyphs included; an escape sequence; ASCII but "@".
  std::string controls;
  for (int b = 1; b < 32; ++b) {
    if (b == 7 || (b >= 9 && b <= 13) || b == 26 || b >= 28) continue;
    controls += static_cast<char>(b);
  }
  std::string high;
  for (int b = 0x80; b < 0x100; ++b) high += static_cast<char>(b);
  std::string ascii;
  for (int b = 0x20; b < 0x7F; ++b) {
    if (b != '@') ascii += static_cast<char>(b);
  }
  const std::string escape = "\x1b[2J\x1b[31mX\x1b[0m";
  const ConsoleWindow w = start(controls + "|end\r\n" + high + "\r\n" +
                                escape + "\r\n" + ascii + "\r\n@PAUSE@\r\n");
  const std::vector<std::u16string> rows = {
      glyphs(controls + "|end"), glyphs(high.substr(0, 80)),
      glyphs(high.substr(80)),   glyphs(escape),
      glyphs(ascii.substr(0, 80)), glyphs(ascii.substr(80)),
      u"",                       kPrompt,
  };
  for (std::size_t r = 0; r < rows.size(); ++r) {
    EXPECT_TRUE(w.text(static_cast<int>(r)) == rows[r])
        << "row " << r << "\n" << describe(w);
  }
  EXPECT_TRUE(w.text(3).find(u"\u2190[2J\u2190[31mX") == 0) << describe(w);
  EXPECT_EQ(w.cursor.X, 26);
  EXPECT_EQ(w.cursor.Y, 7);
  EXPECT_EQ(end(), 0u);
}

TEST_F(ConsoleTest, OnlyTheConsolesControlBytesActAsOnLinux) {
  const struct {
    const char* name;
    std::string line;
    // From the top. The blank that the pause token leaves goes where the
    // cursor is, and the prompt on the row below it.
    std::vector<std::u16string> rows;
  } cases[] = {
      {"tab", "ab\tc|", {u"ab      c|"}},
      {"bell draws nothing", "a\ab", {u"ab"}},
      {"home", "abc\ndef\vX", {u"X c"}},
      {"clear", "abc\ndef\fx", {u"x"}},
      {"left stops at the edge", "abc\x1d\x1d\x1d\x1dX", {u"X c"}},
      {"right", "a\x1cX", {u"a X"}},
      {"up", "a\nb\nc\x1e\x1eX", {u"aX"}},
      {"up stops at the top", "\x1eX", {u"X"}},
      {"wrap at the 80th column", std::string(80, 'a') + "bc",
       {std::u16string(80, u'a'), u"bc"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ConsoleWindow w = start(c.line + "@PAUSE@\r\n");
    std::vector<std::u16string> rows = c.rows;
    rows.push_back(kPrompt);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      EXPECT_TRUE(w.text(static_cast<int>(r)) == rows[r])
          << "row " << r << "\n" << describe(w);
    }
    EXPECT_EQ(w.count(u"#"), 0);
    EXPECT_EQ(end(), 0u);
  }
}

TEST_F(ConsoleTest, EightyColumnsAboveAFreeBottomRow) {
  std::string lines;
  for (int i = 0; i < 30; ++i) lines += "L" + std::to_string(i) + "\r\n";
  // Three cursor moves down that stop above the free row, then a line
  // wider than the text area.
  const ConsoleWindow w =
      start(lines + "\x1f\x1f\x1f" + std::string(85, 'x') + "@PAUSE@\r\n");
  ASSERT_EQ(w.rows.size(), 25u);
  ASSERT_EQ(w.columns, 100);
  std::vector<std::u16string> rows;
  for (int i = 9; i < 30; ++i) {
    const std::string label = "L" + std::to_string(i);
    rows.push_back(std::u16string(label.begin(), label.end()));
  }
  rows.push_back(std::u16string(80, u'x'));
  rows.push_back(u"xxxxx");
  rows.push_back(kPrompt);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    EXPECT_TRUE(w.text(static_cast<int>(r)) == rows[r])
        << "row " << r << "\n" << describe(w);
  }
  EXPECT_TRUE(w.text(24).empty()) << describe(w);  // the bottom row
  for (int r = 0; r < 25; ++r) {
    EXPECT_EQ(w.rows[r].find_first_not_of(u' ', 80), std::u16string::npos)
        << "row " << r << "\n" << describe(w);
  }
  EXPECT_EQ(end(), 0u);
}

TEST_F(ConsoleTest, FunctionAndCursorKeysAreKeysAndShiftAloneIsNone) {
  start("one@MORE@\r\ntwo@MORE@\r\nthree@MORE@\r\nfour\r\n");
  typeKeys({{VK_SHIFT, 0x2A, 0, SHIFT_PRESSED},
            {VK_CONTROL, 0x1D, 0, LEFT_CTRL_PRESSED},
            {VK_F1, 0x3B, 0},
            {VK_UP, 0x48, 0, ENHANCED_KEY}});
  const ConsoleWindow w = waitForPrompts(3);
  EXPECT_TRUE(stillRunning()) << describe(w);
  EXPECT_EQ(end({{0, 0, L'\u00E9'}}), 0u);  // a key beyond ASCII
  EXPECT_EQ(readConsoleWindow().count(u"four"), 1);
}

TEST_F(ConsoleTest, CtrlCNeverStopsTheDoorAndIsAKeyAsTyped) {
  start("one@MORE@\r\ntwo@MORE@\r\nthree\r\n");
  // The console's Ctrl-C event, to every program on the console.
  ASSERT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << ::GetLastError();
  EXPECT_TRUE(stillRunning());
  EXPECT_EQ(readConsoleWindow().count(kPrompt), 1);
  // Ctrl-C as the console's input gives it with processed input off: a
  // key like any other.
  typeKeys({{'C', 0x2E, 3, LEFT_CTRL_PRESSED}});
  waitForPrompts(2);
  EXPECT_TRUE(stillRunning());
  EXPECT_EQ(end(), 0u);
}

// The terminal's own bytes: keys typed there reach the door through wine's
// console. A ^C from the terminal comes as the console's Ctrl-C event
// under wine (measured with wine 8.0, processed input off or not), as a
// key on Windows: either way the door runs on.
TEST_F(ConsoleTest, KeysTypedOnTheTerminalReachTheDoorAndCtrlCStopsNothing) {
  start("one@MORE@\r\ntwo@MORE@\r\nthree@MORE@\r\nfour\r\n");
  ASSERT_TRUE(typeOnTerminal("\x03"));
  EXPECT_TRUE(stillRunning());
  ASSERT_TRUE(typeOnTerminal("a"));
  waitForPrompts(2);
  EXPECT_TRUE(stillRunning());
  // Enough keys for the pauses left, whichever way ^C went.
  ASSERT_TRUE(typeOnTerminal("bb"));
  EXPECT_EQ(process_->wait().status, 0u);
  EXPECT_EQ(readConsoleWindow().count(u"four"), 1);
}

TEST_F(ConsoleTest, CtrlBreakNeverStopsTheDoor) {
  start("one@MORE@\r\ntwo\r\n");
  if (!::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0)) {
    const DWORD error = ::GetLastError();
    EXPECT_EQ(end(), 0u);
    GTEST_SKIP() << "wine cannot generate Ctrl-Break: "
                    "GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT) fails with "
                    "error " << error << " (measured with wine 8.0: 6)";
  }
  EXPECT_TRUE(stillRunning());
  EXPECT_EQ(end(), 0u);
}

TEST_F(ConsoleTest, TheConsoleIsLeftAsItWasWithTheCursorBelowTheOutput) {
  DWORD inputBefore = 0;
  DWORD outputBefore = 0;
  ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &inputBefore);
  ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &outputBefore);
  start("one\r\ntwo@PAUSE@\r\n");
  EXPECT_EQ(end(), 0u);
  DWORD inputAfter = 0;
  DWORD outputAfter = 0;
  ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &inputAfter);
  ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &outputAfter);
  EXPECT_EQ(inputAfter, inputBefore);
  EXPECT_EQ(outputAfter, outputBefore);
  const ConsoleWindow w = readConsoleWindow();
  EXPECT_TRUE(w.text(0) == u"one" && w.text(1) == u"two" &&
              w.text(2) == kPrompt)
      << describe(w);
  EXPECT_EQ(w.cursor.X, 0);
  EXPECT_EQ(w.cursor.Y, 3);
}

}  // namespace
}  // namespace doorman::test
