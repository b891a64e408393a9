/*
 * Checks how LocalKeyboard splits input into keys, how its wait ends, and what it does to a
 * terminal's settings. The plain tests feed it pipes and files, where each byte counts as a key.
 * The terminal tests feed it a pseudo-terminal, where a UTF-8 character or an escape sequence
 * counts as one. Since waitForKey hands back no key, most tests count how many waits succeed
 * before HostStop or InputEnded is thrown.
 */
#include "platform/local_keyboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "door/failure.h"
#include "support/door_process.h"
#include "support/drop_files.h"
#include "support/pipe.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"

namespace doorman {
namespace {

using test::Pipe;
using test::sameSettings;

// Starts at -1 so that a failed query does not look like an empty input, which countKeys takes as
// its cue to raise the stop.
int pendingBytes(int fd) {
  int n = -1;
  EXPECT_EQ(::ioctl(fd, FIONREAD, &n), 0);
  return n;
}

// Takes keys until none is left, the keyboard's own buffer included: once
// the input holds nothing, the stop is raised, and the next wait for a key
// ends in HostStop instead of a key.
int countKeys(LocalKeyboard& keyboard, int fd, const StopSignal& stop) {
  for (int keys = 0;; ++keys) {
    // The stop may be raised on several rounds. The count relies on waitForKey handing out keys it
    // has already buffered before it reports the stop.
    if (pendingBytes(fd) == 0) stop.raise();
    try {
      keyboard.waitForKey();
    } catch (const HostStop&) {
      return keys;
    }
  }
}


// A pseudo-terminal left in its first settings (a line-editing terminal
// with echo), as a sysop's terminal would be.
class Pty {
 public:
  // The pair is declared first, so it exists by the time the master and the slave are taken from
  // it.
  Pty() : master_(pair_.master()), slave_(pair_.openSlave()) {}
  int slave() const { return slave_; }

  // Types `bytes` and waits until the slave has taken them all in: a poll
  // of the slave lets the terminal layer finish passing them on.
  void type(std::string_view bytes) {
    EXPECT_EQ(::write(master_, bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
    // This needs a slave already in raw mode: while it still edits lines, poll reports no input
    // until a line end arrives. Tests therefore construct the keyboard before they type.
    pollfd p{slave_, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 10000), 1);
  }

 private:
  test::PtyPair pair_;
  int master_;
  int slave_;
};

termios settingsOf(int fd) {
  termios t{};
  EXPECT_EQ(::tcgetattr(fd, &t), 0);
  return t;
}


// ---------------------------------------------------------------------------
// Not a terminal.

TEST(LocalKeyboardPlain, EveryByteIsAKeyTakenInOrder) {
  Pipe pipe;
  StopSignal stop;
  LocalKeyboard keyboard(pipe.in, stop);
  // Seven bytes: a, b, ESC, [, A and the two of one UTF-8 character. One wait leaves six, the
  // direct read of b leaves five, and those count as five keys because nothing is grouped here.
  pipe.type("ab\x1b[A\xc3\xa9");
  keyboard.waitForKey();
  // Exactly one byte is gone, the first; the rest is still in the pipe.
  EXPECT_EQ(pendingBytes(pipe.in), 6);
  char next;
  ASSERT_EQ(::read(pipe.in, &next, 1), 1);
  EXPECT_EQ(next, 'b');
  EXPECT_EQ(countKeys(keyboard, pipe.in, stop), 5);
}

TEST(LocalKeyboardPlain, EndOfInputThrowsInputEnded) {
  const struct {
    const char* name;
    std::function<int()> open;
    int keys;
  } cases[] = {
      {"closed pipe",
       [] {
         int fds[2];
         EXPECT_EQ(::pipe(fds), 0);
         // The bytes stay readable after the write end is closed, so the end of input shows up
         // only after two keys.
         EXPECT_EQ(::write(fds[1], "xy", 2), 2);
         ::close(fds[1]);
         return fds[0];
       },
       2},
      {"file",
       [] {
         const int fd = ::memfd_create("keys", 0);
         EXPECT_EQ(::write(fd, "abc", 3), 3);
         ::lseek(fd, 0, SEEK_SET);
         return fd;
       },
       3},
      {"null device", [] { return ::open("/dev/null", O_RDONLY); }, 0},
  };
  for (const auto& c : cases) {
    const int fd = c.open();
    StopSignal stop;
    LocalKeyboard keyboard(fd, stop);
    for (int i = 0; i < c.keys; ++i) {
      EXPECT_NO_THROW(keyboard.waitForKey()) << c.name;
    }
    EXPECT_THROW(keyboard.waitForKey(), InputEnded) << c.name;
    // Asked again, the keyboard must report the end again rather than block.
    EXPECT_THROW(keyboard.waitForKey(), InputEnded) << c.name;
    ::close(fd);
  }
}

TEST(LocalKeyboardPlain, HostStopEndsTheWait) {
  Pipe pipe;
  StopSignal stop;
  LocalKeyboard keyboard(pipe.in, stop);
  // The stop may come before the wait begins or during it, and both must end in HostStop. Nothing
  // is typed, so no key can end the wait first.
  std::thread host([&] { stop.raise(); });
  EXPECT_THROW(keyboard.waitForKey(), HostStop);
  host.join();
}

// ---------------------------------------------------------------------------
// A terminal.

TEST(LocalKeyboardTerminal, RawWithoutEchoWhileItExistsThenAsBefore) {
  Pty pty;
  const termios before = settingsOf(pty.slave());
  ASSERT_TRUE(before.c_lflag & ECHO);  // the test's premise
  ASSERT_TRUE(before.c_lflag & ICANON);
  {
    StopSignal stop;
    LocalKeyboard keyboard(pty.slave(), stop);
    const termios raw = settingsOf(pty.slave());
    // With these flags off, Ctrl-C, Ctrl-S and Ctrl-V arrive as bytes instead of acting on the
    // terminal, and CR stays distinct from LF.
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
    // A read returns as soon as one byte is there, with no timer of the terminal's own.
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    EXPECT_EQ(raw.c_cc[VTIME], 0);
    EXPECT_EQ(raw.c_oflag, before.c_oflag);  // output left alone
    EXPECT_EQ(raw.c_cflag, before.c_cflag);
  }
  // Read after the inner block, when the keyboard's destructor has put the settings back.
  EXPECT_TRUE(sameSettings(settingsOf(pty.slave()), before));
}

TEST(LocalKeyboardTerminal, KeysAreBytesCharactersOrWholeSequences) {
  // Where a sequence breaks off, what came so far is one key and the byte that broke it is the
  // next: ESC [ 1 CR gives two. Bytes that form no valid UTF-8 character count singly, so 80 80
  // gives two as well.
  const struct {
    const char* name;
    std::string typed;
    int keys;
  } cases[] = {
      {"letters", "abc", 3},
      {"cr and lf", "\r\n", 2},
      {"ctrl-c and ctrl-backslash", "\x03\x1c", 2},
      {"ctrl-s and ctrl-q", "\x13\x11", 2},
      {"ctrl-v then a letter", "\x16q", 2},
      {"ctrl-d", "\x04", 1},
      {"cursor key", "\x1b[A", 1},
      {"cursor key then a letter", "\x1b[Ab", 2},
      {"parameters", "\x1b[1;5C", 1},
      {"parameters, intermediate", "\x1b[2 q", 1},
      {"function key then a letter", "\x1b[15~x", 2},
      {"escape O", "\x1bOP", 1},
      {"escape O then a letter", "\x1bOPq", 2},
      {"escape alone", "\x1b", 1},
      {"escape then a letter", "\x1bx", 2},
      {"two escapes", "\x1b\x1b[B", 2},
      {"unfinished sequence", "\x1b[1;", 1},
      {"sequence broken by a control", "\x1b[1\r", 2},
      {"two bytes of UTF-8", "\xc3\xa9", 1},
      {"three bytes of UTF-8",
       "\xe2\x82\xac"
       "a",
       2},
      {"four bytes of UTF-8", "\xf0\x9f\x98\x80", 1},
      {"lead byte alone",
       "\xc3"
       "a",
       2},
      {"continuation alone", "\x80\x80", 2},
      {"eight-bit bytes", "\xff\xc0", 2},
  };
  for (const auto& c : cases) {
    // A new terminal for each case keeps leftovers of one out of the next count.
    Pty pty;
    StopSignal stop;
    LocalKeyboard keyboard(pty.slave(), stop);
    pty.type(c.typed);
    EXPECT_EQ(countKeys(keyboard, pty.slave(), stop), c.keys) << c.name;
  }
}

TEST(LocalKeyboardTerminal, KeysTypedEarlierWaitAndLaterOnesFollow) {
  Pty pty;
  StopSignal stop;
  LocalKeyboard keyboard(pty.slave(), stop);
  pty.type("x\x1b[Dy");
  keyboard.waitForKey();  // x
  keyboard.waitForKey();  // ESC [ D
  // Typed while y is still waiting, so the next wait must return y and not this newer ESC.
  pty.type("\x1b");
  keyboard.waitForKey();  // y
  keyboard.waitForKey();  // ESC, alone after the grace time
  pty.type("z");
  // Exactly one key remains, which shows that the four waits above took one key each and left
  // nothing behind.
  EXPECT_EQ(countKeys(keyboard, pty.slave(), stop), 1);
}

TEST(LocalKeyboardTerminal, HostStopEndsTheWait) {
  Pty pty;
  StopSignal stop;
  LocalKeyboard keyboard(pty.slave(), stop);
  std::thread host([&] { stop.raise(); });
  EXPECT_THROW(keyboard.waitForKey(), HostStop);
  host.join();
}

TEST(LocalKeyboardTerminal, HungUpTerminalEndsTheInput) {
  StopSignal stop;
  int slave;
  {
    Pty pty;
    // The duplicate keeps the slave open after the Pty is gone, so the keyboard gets a valid
    // descriptor whose other side has hung up.
    slave = ::dup(pty.slave());
  }  // the master is closed
  {
    // Constructing and destroying the keyboard on a hung-up terminal must not throw; the end is
    // reported by the wait.
    LocalKeyboard keyboard(slave, stop);
    EXPECT_THROW(keyboard.waitForKey(), InputEnded);
  }
  ::close(slave);
}

}  // namespace
}  // namespace doorman
