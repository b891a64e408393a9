// Faults from the caller's side: a hang-up after any number of bytes, and
// a caller who types without a break through the whole display.
#include "support/fault_checks.h"

namespace doorman::test {
namespace {

using namespace std::string_literals;

// --- The caller hangs up after k bytes.

struct HangUpCase {
  std::string label;
  bool withPause;
  std::size_t k;
};

TEST_F(FaultTest, HangUpAfterAnyNumberOfBytes) {
  Tally tally("hang-up-after-k");
  // 4,000,000 bits per second: the drain wait is the bare second.
  const std::string drop = dropFile("25", "Y", "1", kFastSpeed, "0");
  auto build = [](bool withPause) {
    Display d;
    d.line("Hello @USER@", "Hello JOHN SMITH ");
    d.plain("second line");
    // Far more than the pseudo-terminal buffers: the door waits to write.
    for (int i = 0; i < 200; ++i) d.plain(bigLine(i));
    if (withPause) {
      d.pause("before pause");
    } else {
      d.plain("before pause");
    }
    d.plain("after pause");
    d.plain("last line");
    return d;
  };
  const Display paused = build(true);
  const Display straight = build(false);
  const std::size_t first = std::string("Hello JOHN SMITH \n\r").size();
  const std::size_t second = first + std::string("second line\n\r").size();
  const std::size_t bigEnd = second + 200 * 1001;
  const std::size_t promptEnd = paused.promptEnds[0];
  const std::size_t promptStart = promptEnd - kPrompt.size();
  const std::vector<HangUpCase> cases = {
      {"first byte waiting, none read", true, 0},
      {"after 1 byte", true, 1},
      {"mid first line", true, 8},
      {"end of first line", true, first},
      {"end of second line", true, second},
      {"door waiting to write", true, 30000},
      {"later, door waiting to write", true, 120000},
      {"end of the long lines", true, bigEnd},
      {"mid line before the pause", true, bigEnd + 5},
      {"before the prompt", true, promptStart},
      {"mid prompt", true, promptStart + 10},
      {"prompt complete, door waiting for the key", true, promptEnd},
      {"mid line end after the key", true, promptEnd + 1},
      {"mid line after the pause", true, promptEnd + 2 + 5},
      {"one byte short of the end", true, paused.sent.size() - 1},
      {"everything, after a pause", true, paused.sent.size()},
      {"no pause: door waiting to write", false, 50000},
      {"no pause: one byte short", false, straight.sent.size() - 1},
      {"no pause: everything, during the drain wait", false,
       straight.sent.size()},
  };
  for (const auto& c : cases) {
    tally.run(c.label + " (k=" + std::to_string(c.k) + ")", [&] {
      const Display& d = c.withPause ? paused : straight;
      DoorFixture door;
      standardFiles(door, drop);
      door.display("25.ans", d.file);
      const Snapshot before = door.snapshot();
      PtyPair pty;
      DoorProcess process(remoteOptions(door, pty));
      std::string got;
      if (c.k == 0) {
        EXPECT_TRUE(waitReadable(pty.master(), 10000));
      } else {
        const std::size_t toPrompt =
            c.withPause ? std::min(c.k, promptEnd) : c.k;
        got = pty.read(toPrompt, 5000);
        if (c.withPause && c.k > promptEnd && got.size() == promptEnd) {
          pty.write("k");
          got += pty.read(c.k - got.size(), 5000);
        }
      }
      pty.hangUp();
      const RunResult r = process.wait(20000);
      expectCleanEnd(r, tally);
      EXPECT_EQ(got.size(), c.k);
      EXPECT_TRUE(got == d.sent.substr(0, got.size()))
          << "the caller got other bytes than the display";
      EXPECT_TRUE(d.shown.starts_with(r.out))
          << "the screen showed other bytes than the display";
      expectNothingWritten(door, before);
    });
  }
}

// --- The caller types without a break through the whole display.

TEST_F(FaultTest, CallerTypingThroughTheWholeDisplay) {
  Tally tally("typing-throughout");
  // Five pauses, the last one 50 lines before the end: far more than a
  // pseudo-terminal holds, so the door is still sending when the test stops
  // typing there. Keys typed after the door put the line back would meet
  // the cooked line, which echoes them and flushes output at Ctrl-C.
  Display d;
  for (int i = 0; i < 300; ++i) {
    d.plain(bigLine(i));
    if (i % 50 == 49 && i < 250) d.pause("");
  }
  d.plain("end");
  const std::size_t lastPrompt = d.promptEnds.back();
  // Keys that a cooked line would act on: interrupt, end of file, flow
  // control, line ends, escape sequences, bytes with the top bit set.
  const std::vector<std::pair<std::string, std::string>> keys = {
      {"letters", "k"},          {"Ctrl-C", "\x03"},
      {"Ctrl-Z", "\x1a"},        {"XON and XOFF", "\x13\x11"},
      {"CR LF", "\r\n"},         {"NUL", "\0"s},
      {"0xFF", "\xff"},          {"cursor key", "\x1b[A"},
      {"Ctrl-\\ and Ctrl-D", "\x1c\x04"},
  };
  for (const auto& [label, key] : keys) {
    tally.run(label, [&, key = key] {
      DoorFixture door;
      standardFiles(door, dropFile("25", "Y", "1", kFastSpeed, "0"));
      door.display("25.ans", d.file);
      const Snapshot before = door.snapshot();
      PtyPair pty;
      const termios settings = pty.settings();
      DoorProcess process(remoteOptions(door, pty));
      // The line is raw once the first byte comes; keys typed earlier
      // would be echoed by the cooked line, not by the door.
      std::string got = pty.read(1, 10000);
      ASSERT_EQ(got.size(), 1u);
      const int flags = ::fcntl(pty.master(), F_GETFL);
      ASSERT_EQ(::fcntl(pty.master(), F_SETFL, flags | O_NONBLOCK), 0);
      std::atomic<bool> stop{false};
      std::atomic<long> typed{0};
      std::thread typist([&] {
        while (!stop) {
          const ssize_t n = ::write(pty.master(), key.data(), key.size());
          if (n > 0) {
            typed += n;
          } else {
            sleepMs(1);  // the line's input buffer is full
          }
        }
      });
      got += pty.read(lastPrompt - got.size(), 5000);
      stop = true;
      typist.join();
      got += pty.read(d.sent.size() - got.size(), 5000);
      const RunResult r = process.wait(20000);
      expectCleanEnd(r, tally);
      EXPECT_EQ(got.size(), d.sent.size());
      const auto diff = std::mismatch(got.begin(), got.end(), d.sent.begin(),
                                      d.sent.end());
      EXPECT_TRUE(got == d.sent)
          << "the display did not arrive exactly; first difference at "
          << (diff.first - got.begin()) << ": got \""
          << got.substr(diff.first - got.begin(), 40) << "\", expected \""
          << d.sent.substr(diff.first - got.begin(), 40) << "\"";
      EXPECT_EQ(r.out, d.shown);
      EXPECT_GE(typed.load(), 5) << "too few keys for the pauses";
      EXPECT_TRUE(sameSettings(pty.settings(), settings));
      expectNothingWritten(door, before);
    });
  }
}

}  // namespace
}  // namespace doorman::test
