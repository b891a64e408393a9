// ",pace" end to end: the real door sends a screen of about 16 KiB at
// 57,600 bit/s on a socket and on a pseudo-terminal. The caller gets it no
// faster than its line time, the sysop's screen (a terminal) is never more
// than a line ahead of the caller, and SIGTERM or a hang-up in the middle
// ends the run at once. Times are checked as bounds only; the benchmark
// has the figures.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "support/descriptor_io.h"
#include "support/door_fixture.h"

namespace doorman::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLines = 205;  // 205 x 80 bytes on the line: 16,400
constexpr double kLineSeconds = kLines * 80 * 10 / 57600.0;

std::string screenLine(int i) {
  std::string text = "line " + std::to_string(i) + " ";
  text.resize(78, static_cast<char>('a' + i % 26));
  return text;
}

// The caller's end: a socket pair, or a pseudo-terminal's master whose
// slave the door gets, either as its descriptor 3.
struct Line {
  explicit Line(bool pty) : pty(pty) {
    if (pty) {
      terminal = std::make_unique<PtyPair>();
      doorEnd = terminal->openSlave();
      callerEnd = terminal->master();
    } else {
      int sv[2];
      EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
      callerEnd = sv[0];
      doorEnd = sv[1];
    }
  }
  ~Line() {
    hangUp();
    if (!pty) ::close(doorEnd);
  }
  void hangUp() {
    if (pty) {
      terminal->hangUp();
    } else if (callerEnd >= 0) {
      ::close(callerEnd);
    }
    callerEnd = -1;
  }
  bool pty;
  std::unique_ptr<PtyPair> terminal;
  int doorEnd = -1;
  int callerEnd = -1;
};

// Appends what waits on `fd` without waiting.
void takeWaiting(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return;
    into.append(buffer, static_cast<std::size_t>(n));
  }
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + what.size())) {
    ++n;
  }
  return n;
}

struct PaceCase {
  const char* name;
  bool pty;
  const char* value;  // DOORMAN_COM1
  const char* baud;   // the drop file's connection speed
  double drainSeconds;  // the wait it gives at the end of a run
};

void PrintTo(const PaceCase& c, std::ostream* os) { *os << c.name; }

class PacedLine : public ::testing::TestWithParam<PaceCase> {
 protected:
  void SetUp() override {
    ::signal(SIGPIPE, SIG_IGN);
    std::string display;
    for (int i = 0; i < kLines; ++i) {
      display += screenLine(i) + "\r\n";
      expected += screenLine(i) + "\n\r";
    }
    door.drop(dropFile("25", "Y", "1", GetParam().baud, "0"));
    door.users(userFile(25, "JOHN SMITH", "JS"));
    door.display("25.ans", display);
  }
  RunOptions options(const Line& line) const {
    RunOptions o;
    o.args = door.args;
    o.env = door.env();
    o.env.push_back(std::string("DOORMAN_COM1=") + GetParam().value);
    o.inherit = {{3, line.doorEnd}};
    o.inputOpen = true;
    return o;
  }

  DoorFixture door;
  std::string expected;
};

TEST_P(PacedLine, ArrivesNoFasterThanItsLineTimeAndTheSysopKeepsStep) {
  Line line(GetParam().pty);
  PtyPair console;
  RunOptions o = options(line);
  o.terminal = console.slavePath();
  const auto started = Clock::now();
  DoorProcess process(o);
  std::string shown;
  std::string got;
  std::size_t ahead = 0;  // the most lines the sysop saw before the caller
  while (got.size() < expected.size() &&
         Clock::now() - started < std::chrono::seconds(30)) {
    pollfd p[2] = {{console.master(), POLLIN, 0}, {line.callerEnd, POLLIN, 0}};
    ::poll(p, 2, 100);
    // The screen first: each line it shows was sent whole before the
    // next one was shown, so the caller has it by the time of the read
    // after.
    takeWaiting(console.master(), shown);
    takeWaiting(line.callerEnd, got);
    const std::size_t sysop = count(shown, "\r\n");
    const std::size_t caller = count(got, "\n\r");
    if (sysop > caller) ahead = std::max(ahead, sysop - caller);
  }
  const double seconds =
      std::chrono::duration<double>(Clock::now() - started).count();
  EXPECT_EQ(got, expected);
  EXPECT_GE(seconds, kLineSeconds) << "faster than the line";
  EXPECT_LE(ahead, 1u) << "the sysop's screen ran ahead of the caller";
  const RunResult r = process.wait();
  EXPECT_EQ(r.status, 0);
  takeWaiting(console.master(), shown);
  EXPECT_EQ(count(shown, "\r\n"), static_cast<std::size_t>(kLines));
}

TEST_P(PacedLine, SigtermOrAHangUpInTheMiddleEndsTheRunAtOnce) {
  for (const bool hangUp : {false, true}) {
    SCOPED_TRACE(hangUp ? "hang-up" : "SIGTERM");
    Line line(GetParam().pty);
    DoorProcess process(options(line));
    const std::string first = readSome(line.callerEnd, 4000, 5000);
    ASSERT_EQ(first, expected.substr(0, 4000));
    const auto at = Clock::now();
    if (hangUp) {
      line.hangUp();
    } else {
      process.signal(SIGTERM);
    }
    const RunResult r = process.wait(20000);
    const double seconds =
        std::chrono::duration<double>(Clock::now() - at).count();
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 0);
    // A hang-up still has the drain wait of the drop file's speed.
    EXPECT_LT(seconds, hangUp ? GetParam().drainSeconds + 1 : 1.0);
    EXPECT_LT(r.out.size(), kLines * 80u) << "the rest is not shown";
    if (!hangUp) {
      EXPECT_LT(first.size() + readSome(line.callerEnd, expected.size(), 200)
                    .size(),
                expected.size());
    }
  }
}

const PaceCase kCases[] = {
    {"socket, pace at the connection speed", false, "fd:3,pace", "57600", 4},
    {"pseudo-terminal, pace=57600", true, "fd:3,pace=57600", kFastSpeed,
     1},
};

INSTANTIATE_TEST_SUITE_P(Lines, PacedLine, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PaceCase>& info) {
                           return info.param.pty ? "PseudoTerminal"
                                                 : "Socket";
                         });

}  // namespace
}  // namespace doorman::test
