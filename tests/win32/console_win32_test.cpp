// The local screen and keyboard on Windows where they are no console (a
// pipe, a file, no handle at all), and the PC's codes of console keys. The
// console itself is read back in console_e2e_test.cpp.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "door/failure.h"
#include "platform/local_keyboard-win32.h"
#include "platform/local_screen-win32.h"
#include "platform/stop_signal-win32.h"

namespace doorman {
namespace {

// An anonymous pipe; both ends closed at the end.
struct Pipe {
  // The buffer asked for is 1 << 20, or 1,048,576 bytes, so a test can write its few bytes and
  // read them afterwards on the same thread without blocking.
  Pipe() { ::CreatePipe(&in, &out, nullptr, 1 << 20); }
  ~Pipe() {
    closeIn();
    closeOut();
  }
  // Nulling the handle makes a second close do nothing, so a test may close an end early and still
  // leave the rest to the destructor.
  void closeIn() {
    if (in) ::CloseHandle(in);
    in = nullptr;
  }
  void closeOut() {
    if (out) ::CloseHandle(out);
    out = nullptr;
  }
  // Returns only when the write end is closed and the pipe is drained, so closeOut() has to come
  // first or ReadFile waits for ever.
  std::string readAll() {
    std::string all;
    char chunk[4096];
    DWORD n = 0;
    while (::ReadFile(in, chunk, sizeof chunk, &n, nullptr) && n > 0) {
      all.append(chunk, n);
    }
    return all;
  }
  // Peeking counts the bytes without taking them. A peek that fails also gives 0.
  DWORD waiting() const {
    DWORD available = 0;
    ::PeekNamedPipe(in, nullptr, 0, nullptr, &available, nullptr);
    return available;
  }
  HANDLE in = nullptr;
  HANDLE out = nullptr;
};

// The bytes' rules are screen_bytes_test.cpp's; here they reach a pipe.
TEST(LocalScreenWin32, NoConsoleGetsTheBytesWithLineEndsAsCrLf) {
  Pipe pipe;
  StopSignal stop;
  {
    // Nothing below calls flush(), so the bytes must be in the pipe by the time the destructor has
    // run at the end of this block.
    LocalScreen screen(pipe.out, stop);
    EXPECT_FALSE(screen.console());
    screen.write("a\nb\rc\x1b[2J");
    screen.newLine();
    screen.writeLines("one\r\ntwo\r\n");
  }
  pipe.closeOut();
  // The lone \n and the lone \r each became \r\n, the escape sequence passed unchanged, and the
  // \r\n already in writeLines' text was not doubled.
  EXPECT_EQ(pipe.readAll(), "a\r\nb\r\nc\x1b[2J\r\none\r\ntwo\r\n");
}

TEST(LocalScreenWin32, BuffersUntilFlushAndHearsTheStop) {
  Pipe pipe;
  StopSignal stop;
  LocalScreen screen(pipe.out, stop);
  screen.write("abc");
  EXPECT_EQ(pipe.waiting(), 0u);
  screen.flush();
  EXPECT_EQ(pipe.waiting(), 3u);
  stop.raise();
  // Stands outside the check because write() itself must not throw after the stop; the flush does.
  screen.write("never");
  EXPECT_THROW(screen.flush(), HostStop);
}

TEST(LocalScreenWin32, ALargeWriteToAFileArrivesWhole) {
  char dir[MAX_PATH];
  char name[MAX_PATH];
  ::GetTempPathA(MAX_PATH, dir);
  ::GetTempFileNameA(dir, "scr", 0, name);
  // GetTempFileNameA has already created the file, hence CREATE_ALWAYS. Share mode 0 keeps others
  // from opening it, so it is read back through this same handle, and closing that deletes it.
  const HANDLE file = ::CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0,
                                    nullptr, CREATE_ALWAYS,
                                    FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  std::string bytes;
  std::string expected;
  for (int i = 0; i < 300000; ++i) {
    // Every seventh byte from 0 on is a line end: 42,858 of the 300,000, so 342,858 bytes are
    // expected.
    const char c = static_cast<char>(i % 7 == 0 ? '\n' : 'a' + i % 26);
    bytes += c;
    expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  StopSignal stop;
  {
    LocalScreen screen(file, stop);
    screen.write(bytes.substr(0, 100));
    // The remaining 299,900 bytes must come out behind the first 100, even if those are still
    // buffered.
    screen.write(bytes.substr(100));
  }
  // One byte of room beyond the expected size lets surplus output show up as a wrong length
  // instead of being cut off unseen.
  std::string got(expected.size() + 1, '\0');
  DWORD n = 0;
  ::SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  ::ReadFile(file, got.data(), static_cast<DWORD>(got.size()), &n, nullptr);
  got.resize(n);
  EXPECT_TRUE(got == expected) << got.size() << " of " << expected.size();
  ::CloseHandle(file);
}

// A screen that cannot be written: a pipe whose reader is gone, and no
// handle at all (a host that closed standard output).
TEST(LocalScreenWin32, ANeededScreenThatCannotBeWrittenFailsAndOneNotNeededGoesQuiet) {
  for (const bool noHandle : {false, true}) {
    SCOPED_TRACE(noHandle ? "no handle" : "closed pipe");
    Pipe pipe;
    // With the read end closed, every write to pipe.out fails.
    pipe.closeIn();
    const HANDLE target = noHandle ? nullptr : pipe.out;
    StopSignal stop;
    {
      LocalScreen needed(target, stop);
      needed.write("lost");
      EXPECT_THROW(needed.flush(), Failure);
      // A screen is needed until told otherwise, which is why the flush above threw. From here the
      // same failure has to pass silently.
      needed.setNeeded(false);
      needed.write("more\n");
      EXPECT_NO_THROW(needed.flush());
      needed.setNeeded(true);
      needed.write("left for the destructor");
    }  // which must not throw
    LocalScreen quiet(target, stop);
    quiet.setNeeded(false);
    // All three calls are inside the check, since 200,000 characters may reach the failing target
    // before flush() is called.
    EXPECT_NO_THROW({
      quiet.write(std::string(200000, 'x'));
      quiet.newLine();
      quiet.flush();
    });
  }
}

TEST(LocalKeyboardWin32, APipeGivesAKeyPerByteAndItsEndEndsTheInput) {
  Pipe pipe;
  StopSignal stop;
  DWORD written = 0;
  ::WriteFile(pipe.out, "xyz", 3, &written, nullptr);
  LocalKeyboard keyboard(pipe.in, stop);
  EXPECT_FALSE(keyboard.console());
  keyboard.waitForKey();
  // Nothing behind the key was taken.
  EXPECT_EQ(pipe.waiting(), 2u);
  keyboard.waitForKey();
  keyboard.waitForKey();
  pipe.closeOut();
  EXPECT_THROW(keyboard.waitForKey(), InputEnded);
  // The end of input is lasting: a second wait must throw again, not block.
  EXPECT_THROW(keyboard.waitForKey(), InputEnded);
}

TEST(LocalKeyboardWin32, AKeyThatComesLaterEndsTheWait) {
  Pipe pipe;
  StopSignal stop;
  LocalKeyboard keyboard(pipe.in, stop);
  std::thread typist([&] {
    ::Sleep(100);
    DWORD written = 0;
    ::WriteFile(pipe.out, "k", 1, &written, nullptr);
  });
  EXPECT_NO_THROW(keyboard.waitForKey());
  // Joined before the pipe it uses by reference goes away; destroying a thread still joinable
  // would terminate the program.
  typist.join();
}

TEST(LocalKeyboardWin32, TheHostsStopEndsAWaitAndTheKeyboardLetsGo) {
  Pipe pipe;  // nothing ever comes
  StopSignal stop;
  {
    LocalKeyboard keyboard(pipe.in, stop);
    std::thread host([&] {
      ::Sleep(100);
      stop.raise();
    });
    EXPECT_THROW(keyboard.waitForKey(), HostStop);
    host.join();
  }  // a read still under way is given up here
  // Written only after the keyboard is destroyed: a read left pending would take some of these 5
  // bytes during the sleep, and fewer would be waiting.
  DWORD written = 0;
  ::WriteFile(pipe.out, "after", 5, &written, nullptr);
  ::Sleep(100);
  EXPECT_EQ(pipe.waiting(), 5u);  // nobody reads behind the door's back
}

TEST(LocalKeyboardWin32, NoHandleIsInputAtItsEnd) {
  StopSignal stop;
  // GetStdHandle gives null where there is no standard handle and INVALID_HANDLE_VALUE when it
  // fails, so both must count as ended input.
  for (const HANDLE none : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
    LocalKeyboard keyboard(none, stop);
    EXPECT_THROW(keyboard.waitForKey(), InputEnded);
  }
}

KEY_EVENT_RECORD keyEvent(bool down, WORD vk, WORD scan, wchar_t ch,
                          DWORD state = 0) {
  KEY_EVENT_RECORD key{};
  key.bKeyDown = down;
  key.wRepeatCount = 1;
  key.wVirtualKeyCode = vk;
  key.wVirtualScanCode = scan;
  key.uChar.UnicodeChar = ch;
  key.dwControlKeyState = state;
  return key;
}

// Keys without a character give a zero byte and their scan code, as F1 gives 00 3B. Scan code 0x4D
// shows the Alt rule: without ENHANCED_KEY it is a keypad digit and gives nothing, with it 00 4D.
// A release gives nothing unless it is Alt's and carries a character, as U+2554 gives C9.
TEST(PcKeyBytes, KeysGiveThePcsCodes) {
  const struct {
    const char* name;
    KEY_EVENT_RECORD key;
    // A std::string, so that codes starting with a zero byte can be built with an explicit length
    // of 2; a plain literal would end at once.
    std::string bytes;
  } cases[] = {
      {"a letter", keyEvent(true, 'A', 0x1E, L'a'), "a"},
      {"its release", keyEvent(false, 'A', 0x1E, L'a'), ""},
      {"Enter", keyEvent(true, VK_RETURN, 0x1C, L'\r'), "\r"},
      {"Ctrl-C, a key", keyEvent(true, 'C', 0x2E, 3, LEFT_CTRL_PRESSED), "\x03"},
      {"e-acute in code page 437", keyEvent(true, 0, 0, L'\u00E9'), "\x82"},
      {"a character the PC lacks", keyEvent(true, 0, 0, L'\u20AC'), "?"},
      {"F1", keyEvent(true, VK_F1, 0x3B, 0), std::string("\0\x3b", 2)},
      {"Up", keyEvent(true, VK_UP, 0x48, 0, ENHANCED_KEY),
       std::string("\0\x48", 2)},
      {"Ctrl-2, the NUL key",
       keyEvent(true, '2', 0x03, 0, LEFT_CTRL_PRESSED | SHIFT_PRESSED),
       std::string("\0\x03", 2)},
      {"Escape without its character", keyEvent(true, VK_ESCAPE, 0x01, 0),
       "\x1b"},
      {"Shift alone", keyEvent(true, VK_SHIFT, 0x2A, 0, SHIFT_PRESSED), ""},
      {"Ctrl alone", keyEvent(true, VK_CONTROL, 0x1D, 0, LEFT_CTRL_PRESSED), ""},
      {"Caps Lock", keyEvent(true, VK_CAPITAL, 0x3A, 0), ""},
      {"an Alt code's digit",
       keyEvent(true, VK_NUMPAD6, 0x4D, 0, LEFT_ALT_PRESSED | NUMLOCK_ON), ""},
      {"Alt and the arrow key beside the keypad",
       keyEvent(true, VK_RIGHT, 0x4D, 0, LEFT_ALT_PRESSED | ENHANCED_KEY),
       std::string("\0\x4d", 2)},
      {"the Alt code's character as Alt is let go",
       keyEvent(false, VK_MENU, 0x38, L'\u2554'), "\xc9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pcKeyBytes(c.key), c.bytes) << c.name;
  }
}

}  // namespace
}  // namespace doorman
