/*
 * Checks what LocalScreen sends to a plain descriptor and what it makes a terminal show. The plain
 * tests compare bytes read back from a pipe or file, and cover buffering, the host's stop and
 * targets that refuse writes. The terminal tests go through Session, which flushes the screen,
 * reads the bytes from a pseudo-terminal and feeds them to TerminalModel, whose rows, cursor and
 * modes are then compared. Output is buffered, so a test must flush or destroy the screen before
 * it looks.
 */
#include "platform/local_screen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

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

using Action = std::function<void(LocalScreen&)>;

// Returns only at end of input or on an error, so the write end has to be closed first, or closed
// later by another thread; otherwise this blocks forever.
std::string readAll(int fd) {
  std::string all;
  char chunk[4096];
  ssize_t n;
  while ((n = ::read(fd, chunk, sizeof chunk)) > 0) all.append(chunk, n);
  return all;
}

// A closed pipe must come back as EPIPE, not kill the test.
struct IgnoreSigpipe {
  // The signal's handling belongs to the whole process, so the old one is saved here and put back
  // at the end. Declare the guard before the screen, whose destructor may still write.
  IgnoreSigpipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &saved);
  }
  ~IgnoreSigpipe() { sigaction(SIGPIPE, &saved, nullptr); }
  struct sigaction saved {};
};

// ---------------------------------------------------------------------------
// Not a terminal: raw bytes, CR and LF as CR LF.

TEST(LocalScreenPlain, WritesBytesWithLineEndsAsCrLf) {
  // CR and LF each count as a line end of their own, so the pair CR LF comes out as two line ends.
  const struct {
    const char* name;
    Action act;
    std::string expected;
  } cases[] = {
      {"lf", [](LocalScreen& s) { s.write("a\nb"); }, "a\r\nb"},
      {"cr", [](LocalScreen& s) { s.write("a\rb"); }, "a\r\nb"},
      {"cr lf", [](LocalScreen& s) { s.write("\r\n"); }, "\r\n\r\n"},
      {"at the edges", [](LocalScreen& s) { s.write("\nab\r"); }, "\r\nab\r\n"},
      {"newLine",
       [](LocalScreen& s) {
         s.write("x");
         s.newLine();
         s.newLine();
         s.write("y");
       },
       "x\r\n\r\ny"},
      {"other bytes raw",
       [](LocalScreen& s) {
         // The explicit length is needed because the text starts with a zero byte, where a plain
         // literal would end.
         s.write(std::string("\0\a\b\t\v\f\x1b[2J\x1c\x7f\xff", 14));
       },
       std::string("\0\a\b\t\v\f\x1b[2J\x1c\x7f\xff", 14)},
      {"nothing", [](LocalScreen& s) { s.write(""); }, ""},
  };
  for (const auto& c : cases) {
    Pipe pipe;
    StopSignal stop;
    {
      // The inner block ends the screen's life before the pipe is closed, so what it still buffers
      // is written in time.
      LocalScreen screen(pipe.out, stop);
      c.act(screen);
    }
    pipe.closeOut();
    EXPECT_EQ(readAll(pipe.in), c.expected) << c.name;
  }
}

TEST(LocalScreenPlain, ARunOfLinesIsWrittenAsItsLinesWouldBe) {
  // A short run, and one longer than the buffer.
  for (const std::size_t count : {3, 5000}) {
    std::string run;
    std::string lines = "before\r\n";
    for (std::size_t i = 0; i < count; ++i) {
      const std::string text = "line " + std::to_string(i);
      // In a run, CR LF is one line end, unlike in write, where the same two bytes make two. That
      // is why the expected text takes each line over unchanged.
      run += text + "\r\n";
      lines += text + "\r\n";
    }
    Pipe pipe;
    StopSignal stop;
    std::string got;
    // Reading alongside keeps the screen from blocking on a full pipe. The result may be looked at
    // only after the join.
    std::thread reader([&] { got = readAll(pipe.in); });
    {
      LocalScreen screen(pipe.out, stop);
      screen.write("before");
      screen.newLine();
      screen.writeLines(run);
      screen.write("after");
    }
    pipe.closeOut();
    reader.join();
    EXPECT_EQ(got, lines + "after") << count;
  }
}

TEST(LocalScreenPlain, BuffersUntilFlushOrDestruction) {
  Pipe pipe;
  StopSignal stop;
  int pending = -1;
  {
    LocalScreen screen(pipe.out, stop);
    screen.write("abc");
    ASSERT_EQ(::ioctl(pipe.in, FIONREAD, &pending), 0);
    EXPECT_EQ(pending, 0);
    screen.flush();
    ASSERT_EQ(::ioctl(pipe.in, FIONREAD, &pending), 0);
    EXPECT_EQ(pending, 3);
    // Left unflushed on purpose: the destructor has to send it, with its line end translated.
    screen.write("d\n");
  }
  pipe.closeOut();
  EXPECT_EQ(readAll(pipe.in), "abcd\r\n");
}

// A run that never waits still hears the host's stop when it writes.
TEST(LocalScreenPlain, HostStopEndsTheNextWrite) {
  Pipe pipe;
  StopSignal stop;
  LocalScreen screen(pipe.out, stop);
  screen.write("shown");
  screen.flush();
  stop.raise();
  // This short text only goes into the buffer, so the stop is not noticed until the flush tries to
  // write.
  screen.write("never");
  EXPECT_THROW(screen.flush(), HostStop);
}

// Random data in chunks of every size, across many buffer boundaries.
std::pair<std::vector<std::string>, std::string> randomChunks() {
  // The fixed seed gives the same data on each call, so a failure can be repeated.
  std::mt19937 random(437);
  std::vector<std::string> chunks;
  std::string expected;
  for (int i = 0; i < 30; ++i) {
    // The sizes take turns: up to 99,999 bytes, up to 49 (possibly none), and exactly 65,536.
    const std::size_t size = i % 3 == 0   ? random() % 100000
                             : i % 3 == 1 ? random() % 50
                                          : 65536;
    std::string chunk(size, '\0');
    for (char& c : chunk) {
      // About one byte in sixteen is forced to be a line end, so that translations often fall on
      // or near a buffer boundary.
      c = static_cast<char>(random() % 16 == 0 ? "\r\n"[random() % 2]
                                               : random() % 256);
      // Tests the finished byte, since the random branch can produce CR or LF too. Each one
      // becomes CR LF, even when the two stand side by side.
      if (c == '\r' || c == '\n') {
        expected += "\r\n";
      } else {
        expected += c;
      }
    }
    chunks.push_back(chunk);
  }
  return {chunks, expected};
}

TEST(LocalScreenPlain, LargeOutputToAFileArrivesWhole) {
  const auto [chunks, expected] = randomChunks();
  const int fd = ::memfd_create("screen", 0);
  ASSERT_GE(fd, 0);
  StopSignal stop;
  {
    LocalScreen screen(fd, stop);
    for (const std::string& chunk : chunks) screen.write(chunk);
    screen.flush();
    // One byte more than expected, so that surplus output makes the read longer and fails the size
    // check instead of going unseen.
    std::string got(expected.size() + 1, '\0');
    EXPECT_EQ(::pread(fd, got.data(), got.size(), 0),
              static_cast<ssize_t>(expected.size()));
    got.resize(expected.size());
    // Compared as a truth value, so that a mismatch does not print the whole binary text.
    EXPECT_TRUE(got == expected);
  }
  ::close(fd);
}

TEST(LocalScreenPlain, WaitsForANonBlockingPipeWithoutLosingBytes) {
  const auto [chunks, expected] = randomChunks();
  Pipe pipe;
  // Only the write end stops blocking; the reader's end still waits for data. When the pipe is
  // full a write fails with EAGAIN, and the screen has to wait and go on from the right byte.
  ASSERT_EQ(::fcntl(pipe.out, F_SETFL, O_NONBLOCK), 0);
  std::string got;
  std::thread reader([&] { got = readAll(pipe.in); });
  StopSignal stop;
  {
    LocalScreen screen(pipe.out, stop);
    for (const std::string& chunk : chunks) screen.write(chunk);
  }
  pipe.closeOut();
  reader.join();
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
}

// A target that fails every write, for the error cases.
struct Broken {
  const char* name;
  std::function<int()> open;  // the fd to write to
};

// Three different errors: EPIPE with no reader left, ENOSPC from the full device, and EBADF for a
// descriptor number that is no longer open.
const Broken kBroken[] = {
    {"closed pipe",
     [] {
       int fds[2];
       EXPECT_EQ(::pipe(fds), 0);
       ::close(fds[0]);
       return fds[1];
     }},
    {"full device", [] { return ::open("/dev/full", O_WRONLY | O_CLOEXEC); }},
    {"closed fd",
     [] {
       const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
       ::close(fd);
       return fd;
     }},
};

TEST(LocalScreenPlain, NeededScreenThatCannotBeWrittenFails) {
  // Set up before the first screen, since writing to the closed pipe would otherwise end the test
  // process.
  IgnoreSigpipe ignore;
  StopSignal stop;
  for (const Broken& target : kBroken) {
    const int fd = target.open();
    {
      LocalScreen screen(fd, stop);
      screen.write("lost");
      // The short text fits the buffer, so the failure appears at the flush and not at the write
      // before it.
      EXPECT_THROW(screen.flush(), Failure) << target.name;
      // Once more on a full buffer, without flush.
      EXPECT_THROW(screen.write(std::string(200000, 'x')), Failure)
          << target.name;
      // From here on no longer needed: quiet.
      screen.setNeeded(false);
      screen.write("more\n");
      EXPECT_NO_THROW(screen.flush()) << target.name;
      screen.setNeeded(true);
      // The screen is needed again, so this text meets the same error during destruction. An
      // exception leaving a destructor would end the process.
      screen.write("left for the destructor");
    }  // which must not throw
    ::close(fd);
  }
}

TEST(LocalScreenPlain, ScreenNotNeededDropsOutputQuietly) {
  IgnoreSigpipe ignore;
  StopSignal stop;
  for (const Broken& target : kBroken) {
    const int fd = target.open();
    {
      LocalScreen screen(fd, stop);
      // Set before the first write, so that not even the first failure is reported. The long text
      // forces a write without a flush.
      screen.setNeeded(false);
      EXPECT_NO_THROW({
        screen.write(std::string(200000, 'x'));
        screen.newLine();
        screen.flush();
        screen.write("y");
      }) << target.name;
    }
    ::close(fd);
  }
}

// ---------------------------------------------------------------------------
// A terminal, read through a small model of one.

// Interprets what a terminal would: UTF-8 glyphs, CR, LF, BEL and the few
// control sequences the screen may send. Anything else lands in `unknown`.
class TerminalModel {
 public:
  // Computed from the parameter and not from the member rows_, which is declared later and has no
  // value yet at this point.
  TerminalModel(int rows, int cols, const std::string& fill)
      : bottom(rows - 1),
        rows_(rows),
        cols_(cols),
        cells_(rows, std::vector<std::string>(cols, fill)) {}

  // Keeps no partial input between calls, so a sequence or character split over two calls is
  // misread. Callers pass whole output, as Session does after a flush.
  void feed(std::string_view out) {
    for (std::size_t i = 0; i < out.size();) {
      const auto b = static_cast<unsigned char>(out[i]);
      if (b == 0x1B) {
        i = escape(out, i);
      } else if (b == '\r') {
        cursorCol = 0;
        wrapPending_ = false;
        ++i;
      } else if (b == '\n') {
        lineFeed();
        ++i;
      } else if (b == '\a') {
        ++bells;
        ++i;
      } else if (b < 0x20 || b == 0x7F) {
        unknown.push_back("control " + std::to_string(b));
        ++i;
      } else {
        // The lead byte gives the length: E2 98 BA is taken as three bytes and fills one cell. The
        // text is assumed to be valid UTF-8 with glyphs one column wide.
        const std::size_t size = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        print(std::string(out.substr(i, size)));
        i += size;
      }
    }
  }

  // Row `r`, trailing blanks dropped.
  std::string row(int r) const {
    std::vector<std::string> cells = cells_[r];
    while (!cells.empty() && cells.back() == " ") cells.pop_back();
    std::string text;
    for (const std::string& cell : cells) text += cell;
    return text;
  }

  // Rows and columns count from 0 here, while the sequences count from 1. The scroll region runs
  // from top to bottom, both included.
  int cursorRow = 0;
  int cursorCol = 0;
  int top = 0;
  int bottom;
  bool autowrap = true;
  int bells = 0;
  int attributeResets = 0;
  std::vector<std::string> unknown;

 private:
  // A glyph in the last column leaves the cursor there and only notes that a wrap is due. With 80
  // columns the 80th glyph stays at column 79, and the 81st moves to the next row first. Without
  // autowrap, further glyphs overwrite the last cell.
  void print(const std::string& glyph) {
    if (wrapPending_ && autowrap) {
      cursorCol = 0;
      lineFeed();
    }
    wrapPending_ = false;
    cells_[cursorRow][cursorCol] = glyph;
    if (cursorCol < cols_ - 1) {
      ++cursorCol;
    } else {
      wrapPending_ = autowrap;
    }
  }

  void lineFeed() {
    wrapPending_ = false;
    if (cursorRow == bottom) {
      // Removing the top row shifts the rows below up by one, and the insertion moves those under
      // the region back. With a region of 0 to 23, row 24 becomes 23 and then 24 again, so the
      // free bottom row never scrolls.
      cells_.erase(cells_.begin() + top);
      cells_.insert(cells_.begin() + bottom,
                    std::vector<std::string>(cols_, " "));
    } else if (cursorRow < rows_ - 1) {
      ++cursorRow;
    }
  }

  // Returns the index of the next byte to read. If no bracket follows, just the ESC is skipped,
  // and the byte after it is handled as ordinary output.
  std::size_t escape(std::string_view out, std::size_t i) {
    if (i + 1 >= out.size() || out[i + 1] != '[') {
      unknown.push_back("ESC without [");
      return i + 1;
    }
    std::size_t j = i + 2;
    while (j < out.size() && out[j] >= 0x30 && out[j] <= 0x3F) ++j;
    if (j >= out.size()) {
      unknown.push_back("unfinished sequence");
      return j;
    }
    // For ESC [ 1;24r at index 0, j stops at 6 on the r: the parameters are "1;24" and reading
    // goes on at 7.
    csi(out.substr(i + 2, j - i - 2), out[j]);
    return j + 1;
  }

  void csi(std::string_view params, char final) {
    const bool priv = !params.empty() && params[0] == '?';
    if (priv) params.remove_prefix(1);
    std::vector<int> p;
    std::string number;
    // Runs one step past the end so that the last number is stored too. A missing number becomes
    // -1, so empty parameters give one entry of -1, not an empty list.
    for (std::size_t k = 0; k <= params.size(); ++k) {
      if (k == params.size() || params[k] == ';') {
        p.push_back(number.empty() ? -1 : std::stoi(number));
        number.clear();
      } else {
        number += params[k];
      }
    }
    // A missing number and an explicit 0 both take the fallback, as the cursor sequences expect.
    const auto arg = [&](std::size_t k, int fallback) {
      return k < p.size() && p[k] > 0 ? p[k] : fallback;
    };
    // Any sequence cancels a wrap that is due, so a glyph after a cursor move lands where the move
    // put it.
    wrapPending_ = false;
    if (priv && p == std::vector<int>{7} && (final == 'h' || final == 'l')) {
      autowrap = final == 'h';
    } else if (priv) {
      unknown.push_back("private " + std::string(params) + final);
    } else if (final == 'H' || final == 'f') {
      // Positions arrive counted from 1 and are held within the screen: 12;5 becomes row 11,
      // column 4.
      cursorRow = std::clamp(arg(0, 1) - 1, 0, rows_ - 1);
      cursorCol = std::clamp(arg(1, 1) - 1, 0, cols_ - 1);
    } else if (final == 'A' || final == 'B') {
      const int n = arg(0, 1) * (final == 'A' ? -1 : 1);
      // Moves up and down stop at the edges of the scroll region, not at those of the screen.
      cursorRow = std::clamp(cursorRow + n, top, bottom);
    } else if (final == 'C' || final == 'D') {
      const int n = arg(0, 1) * (final == 'D' ? -1 : 1);
      cursorCol = std::clamp(cursorCol + n, 0, cols_ - 1);
    } else if (final == 'J' && arg(0, 0) == 2) {
      // Clearing leaves the cursor where it is; moving it home takes a sequence of its own.
      for (auto& r : cells_) std::fill(r.begin(), r.end(), " ");
    } else if (final == 'r') {
      // 1;24 sets the region to rows 0 to 23, and no numbers at all give the whole screen. The
      // cursor goes home in either case, so a sender has to position it again afterwards.
      const int t = arg(0, 1) - 1;
      const int b = arg(1, rows_) - 1;
      if (t < b && b < rows_) {
        top = t;
        bottom = b;
      }
      cursorRow = 0;
      cursorCol = 0;
    } else if (final == 'm') {
      // Only a plain reset is counted. Other attributes are accepted without being recorded, as
      // the model keeps no colours.
      if (p == std::vector<int>{-1} || p == std::vector<int>{0}) {
        ++attributeResets;
      }
    } else {
      unknown.push_back("sequence " + std::string(params) + final);
    }
  }

  int rows_;
  int cols_;
  std::vector<std::vector<std::string>> cells_;
  bool wrapPending_ = false;
};

// A pseudo-terminal of a given size whose slave passes output unchanged.
class Pty {
 public:
  Pty(int rows, int cols)
      : master_(pair_.master()), slave_(pair_.openSlave()) {
    // Raw mode stops the terminal layer from turning LF into CR LF, so the model sees exactly the
    // bytes the screen sent.
    termios t;
    EXPECT_EQ(::tcgetattr(slave_, &t), 0);
    ::cfmakeraw(&t);
    EXPECT_EQ(::tcsetattr(slave_, TCSANOW, &t), 0);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    EXPECT_EQ(::ioctl(slave_, TIOCSWINSZ, &size), 0);
  }
  int slave() const { return slave_; }

  // Everything written to the slave so far. A byte 0xFF, which no UTF-8
  // output holds, is written after it to know where it ends.
  std::string read() {
    // Output takes time to cross to the master, so an empty poll would not prove that all of it
    // has arrived. The mark does, being written last.
    EXPECT_EQ(::write(slave_, "\xff", 1), 1);
    std::string got;
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      // The limit applies to each wait, so a lost mark fails the test after ten seconds instead of
      // hanging it.
      if (::poll(&p, 1, 10000) <= 0) {
        ADD_FAILURE() << "no end mark from the terminal";
        return got;
      }
      char chunk[4096];
      const ssize_t n = ::read(master_, chunk, sizeof chunk);
      if (n <= 0) return got;
      got.append(chunk, n);
      if (!got.empty() && got.back() == '\xff') {
        got.pop_back();
        return got;
      }
    }
  }

 private:
  test::PtyPair pair_;
  int master_;
  int slave_;
};

// A screen on a pseudo-terminal and the model of what it shows. The model
// starts full of '#' to see that the first write clears the screen.
struct Session {
  // The size the terminal reports and the model's size are given separately, so that a terminal
  // reporting 0 by 0 can still be modelled at 25 by 80.
  Session(int rows = 25, int cols = 80, int modelRows = 25, int modelCols = 80)
      : pty(rows, cols), model(modelRows, modelCols, "#") {
    screen.emplace(pty.slave(), stop);
  }
  void sync() {
    // Must come before the read, which sees only what has left the screen's buffer.
    screen->flush();
    model.feed(pty.read());
  }
  // Destroys the screen, so sync must not be called afterwards. The bytes sent on the way out are
  // fed to the model and also returned for a closer look.
  std::string end() {
    screen.reset();
    const std::string tail = pty.read();
    model.feed(tail);
    return tail;
  }

  Pty pty;
  StopSignal stop;
  // Declared after the terminal and the stop, so it is destroyed before them and can still write
  // to both's end of life. It is optional so that end can destroy it early.
  std::optional<LocalScreen> screen;
  TerminalModel model;
};

void expectRows(const Session& s, const std::vector<std::string>& rows,
                int total, const std::string& name) {
  // Rows past the given list must be blank, so stray output and leftover fill are caught all the
  // way down to the bottom row.
  for (int r = 0; r < total; ++r) {
    const std::string want = r < static_cast<int>(rows.size()) ? rows[r] : "";
    EXPECT_EQ(s.model.row(r), want) << name << ", row " << r;
  }
  // The first unknown entry is read only when the check fails, and then the list has at least one.
  EXPECT_TRUE(s.model.unknown.empty()) << name << ": " << s.model.unknown[0];
}

TEST(LocalScreenTerminal, ShowsGlyphsAndLetsOnlyConsoleControlsAct) {
  const std::string a80(80, 'a');
  // After a full row the cursor stays in the last column until another glyph comes, so a line end
  // there adds no blank row. A left move from there goes to column 78, where X replaces the
  // second-last a. Thirty moves down from the first row stop at row 23, leaving row 24 free.
  const struct {
    const char* name;
    std::string input;
    std::vector<std::string> rows;
  } cases[] = {
      {"escape is a glyph",
       "\x1b[2J\x1b[31mX",
       {"\xE2\x86\x90[2J\xE2\x86\x90[31mX"}},
      {"other bytes are glyphs",
       std::string("\0|\b|\x7f|\xdb|\x1a", 9),
       {" |\xE2\x97\x98|\xE2\x8C\x82|\xE2\x96\x88|\xE2\x86\x92"}},
      {"lf and cr each start a row", "a\nb\rc\r\nd", {"a", "b", "c", "", "d"}},
      {"tab", "\tx", {"        x"}},
      {"tab after text", "abc\tx", {"abc     x"}},
      {"tab on a stop", "12345678\tx", {"12345678        x"}},
      {"tab to the edge",
       std::string(79, 'a') + "\tb",
       {std::string(79, 'a'), "b"}},
      {"wrap", a80 + "bc", {a80, "bc"}},
      {"line end after a full row", a80 + "\nb", {a80, "b"}},
      {"cr after a full row", a80 + "\rb", {a80, "b"}},
      {"two full rows", a80 + a80 + "\n", {a80, a80}},
      {"clear", "abc\ndef\fx", {"x"}},
      {"home", "abc\ndef\vX", {"Xbc", "def"}},
      {"left", "ab\x1dX", {"aX"}},
      {"left stops at the edge", "ab\x1d\x1d\x1dX", {"Xb"}},
      {"right", "a\x1cX", {"a X"}},
      {"right stops at the edge", a80 + "\x1cX", {std::string(79, 'a') + "X"}},
      {"left after a full row", a80 + "\x1dX", {std::string(78, 'a') + "Xa"}},
      {"up", "a\nb\x1eX", {"aX", "b"}},
      {"up stops at the top",
       "\x1e"
       "X",
       {"X"}},
      {"down", "a\x1fX", {"a", " X"}},
      {"down stops above the free row",
       "top" + std::string(30, '\x1f') + "X",
       {"top", "", "", "", "", "", "", "", "", "", "", "",
        "",    "", "", "", "", "", "", "", "", "", "", "   X"}},
  };
  for (const auto& c : cases) {
    Session s;
    s.screen->write(c.input);
    s.sync();
    expectRows(s, c.rows, 25, c.name);
  }
}

TEST(LocalScreenTerminal, BellRingsWithoutMoving) {
  Session s;
  s.screen->write("a\ab");
  s.sync();
  expectRows(s, {"ab"}, 25, "bell");
  // The rows show that the bell took up no cell; the count shows that it still reached the
  // terminal.
  EXPECT_EQ(s.model.bells, 1);
}

TEST(LocalScreenTerminal, NewLineStartsTheNextRow) {
  Session s;
  const std::string a80(80, 'a');
  s.screen->write(a80);
  // The full row has not wrapped yet, so this moves to the next row once and leaves no gap.
  s.screen->newLine();
  s.screen->write("b");
  s.screen->newLine();
  s.screen->newLine();
  s.screen->write("c");
  s.sync();
  expectRows(s, {a80, "b", "", "c"}, 25, "newLine");
}

TEST(LocalScreenTerminal, ARunOfLinesShowsAsItsLinesWould) {
  Session s;
  // The 81 letters wrap into 80 and 1, and the control byte is shown as a glyph, just as write
  // would do it.
  s.screen->writeLines("a\x01\r\n\r\n" + std::string(81, 'b') + "\r\n");
  s.screen->write("c");
  s.sync();
  expectRows(s, {"a\u263a", "", std::string(80, 'b'), "b", "c"}, 25,
             "writeLines");
}

TEST(LocalScreenTerminal, SetsUpTheTerminalOnTheFirstWriteOnly) {
  Session s;
  s.screen->flush();
  // A flush with nothing written must not trigger the setup either.
  EXPECT_EQ(s.pty.read(), "");  // nothing written, nothing sent
  s.screen->write("x");
  s.sync();
  EXPECT_FALSE(s.model.autowrap);
  EXPECT_EQ(s.model.top, 0);
  EXPECT_EQ(s.model.bottom, 23);  // the bottom row is outside the region
  expectRows(s, {"x"}, 25, "first write");
  s.screen->write("\ny");
  s.sync();
  // The x is still there, so the second write neither cleared the screen nor sent the cursor home.
  expectRows(s, {"x", "y"}, 25, "second write");  // no second clear
}

std::string label(int i) {
  std::string text = "L";
  text += std::to_string(i);
  return text;
}

TEST(LocalScreenTerminal, TextAreaFitsTheTerminalAndKeepsTheBottomRowFree) {
  // The width follows the terminal up to 80 columns, so 132 still gives 80. A size of 0 by 0 is
  // treated as 25 by 80.
  const struct {
    int rows, cols;            // as the terminal reports them
    int modelRows, modelCols;  // as it really is
    int width;
  } cases[] = {
      {25, 80, 25, 80, 80},
      {10, 40, 10, 40, 40},
      {30, 132, 30, 132, 80},
      {0, 0, 25, 80, 80},  // size unknown
  };
  for (const auto& c : cases) {
    const std::string name =
        std::to_string(c.rows) + "x" + std::to_string(c.cols);
    {
      Session s(c.rows, c.cols, c.modelRows, c.modelCols);
      s.screen->write(std::string(100, 'x'));
      s.sync();
      std::vector<std::string> rows;
      // Splits the 100 letters by width: 40 columns give rows of 40, 40 and 20, and 80 columns
      // give 80 and 20.
      for (int left = 100; left > 0; left -= c.width) {
        rows.push_back(std::string(std::min(left, c.width), 'x'));
      }
      expectRows(s, rows, c.modelRows, name + " wrap");
    }
    {
      Session s(c.rows, c.cols, c.modelRows, c.modelCols);
      const int lines = c.modelRows + 5;
      for (int i = 0; i < lines; ++i) {
        // Line ends go between the labels, so the last label stays on the lowest text row with no
        // further scroll.
        if (i > 0) s.screen->write("\n");
        s.screen->write(label(i));
      }
      s.sync();
      std::vector<std::string> rows;
      // With 25 rows, 30 lines are written and 24 fit, so L6 to L29 remain.
      for (int i = lines - (c.modelRows - 1); i < lines; ++i) {
        rows.push_back(label(i));
      }
      expectRows(s, rows, c.modelRows, name + " scroll");  // last row blank
    }
  }
}

TEST(LocalScreenTerminal, DestructionResetsTheTerminalBelowTheOutput) {
  std::string lines;
  for (int i = 0; i < 30; ++i) lines += "line\n";
  // The shell goes on below the lowest row used, not below the cursor: after two moves up from row
  // 2 it is still row 3. A row already begun by a line end is used as it is, and a text on row 23
  // pushes the shell onto the free row 24.
  const struct {
    const char* name;
    std::string input;
    int cursorRow;  // where the shell goes on
  } cases[] = {
      {"text", "ab", 1},
      {"two rows", "a\nb", 2},
      {"after a line end", "a\nb\n", 2},
      {"full row", std::string(80, 'a'), 1},
      {"cursor moved up", "a\nb\nc\x1e\x1e", 3},
      {"cleared", "abc\f", 0},
      {"scrolled", lines, 23},
      {"scrolled to the last row", lines + "end", 24},
  };
  for (const auto& c : cases) {
    Session s;
    s.screen->write(c.input);
    s.sync();
    const std::string tail = s.end();
    EXPECT_TRUE(s.model.autowrap) << c.name;
    EXPECT_EQ(s.model.top, 0) << c.name;
    EXPECT_EQ(s.model.bottom, 24) << c.name;
    // A second model sees only the bytes sent at destruction, so resets sent earlier cannot
    // satisfy the check.
    TerminalModel reset(25, 80, " ");
    reset.feed(tail);
    EXPECT_GE(reset.attributeResets, 1) << c.name;
    EXPECT_EQ(s.model.cursorRow, c.cursorRow) << c.name;
    EXPECT_EQ(s.model.cursorCol, 0) << c.name;
    EXPECT_TRUE(s.model.unknown.empty()) << c.name;
  }
}

TEST(LocalScreenTerminal, UnusedScreenLeavesTheTerminalAlone) {
  Session s;
  // With no write there was no setup, so destruction has nothing to undo and must not clear or
  // move anything.
  EXPECT_EQ(s.end(), "");
}

}  // namespace
}  // namespace doorman
