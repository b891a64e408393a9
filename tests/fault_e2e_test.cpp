// Faults injected into runs of the real binary: callers who hang up after
// any number of bytes or type without a break, standard input and output
// closed, SIGTERM and SIGHUP at random moments, files that cannot be read,
// are directories or FIFOs, or vanish, a user file locked by another
// program, and a gibibyte display file.
//
// Every run must end through the one shutdown path: exit status 0 and no
// signal, nothing on standard error, no file written (only a missing user
// file may be created, empty), the serial port's settings as they were
// whenever the test still holds the line, and a small peak memory. Each
// test counts its cases and prints "fault class NAME: H of N held".
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "door/door_driver.h"
#include "door/pause_prompt.h"
#include "e2e_fixture.h"
#include "fakes.h"

namespace doorman::test {
namespace {

using namespace std::string_literals;
using Snapshot = std::map<std::string, std::string>;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The door's peak resident set, whatever the fault. The figure includes
// what the test process had resident when it forked the door, a few MiB.
// The sanitizers' shadow memory and quarantine need far more.
constexpr long kRssLimitKb = kSanitized ? 1024 * 1024 : 32 * 1024;

constexpr int kNobody = 65534;
const std::string kPrompt = kPausePrompt;

double secondsNow() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

void sleepMs(int ms) { ::usleep(static_cast<useconds_t>(ms) * 1000); }

int failedParts() {
  const ::testing::TestResult* result =
      ::testing::UnitTest::GetInstance()->current_test_info()->result();
  int failed = 0;
  for (int i = 0; i < result->total_part_count(); ++i) {
    if (result->GetTestPartResult(i).failed()) ++failed;
  }
  return failed;
}

// Counts the cases of one fault class and the ones that held every
// property; prints the tally when the test ends.
class Tally {
 public:
  explicit Tally(std::string name) : name_(std::move(name)) {}
  ~Tally() {
    std::cout << "fault class " << name_ << ": " << held_ << " of " << ran_
              << " held";
    if (skipped_ > 0) std::cout << ", " << skipped_ << " skipped";
    if (peakRssKb_ > 0) std::cout << " (peak RSS " << peakRssKb_ << " KiB)";
    std::cout << std::endl;
  }
  Tally(const Tally&) = delete;
  Tally& operator=(const Tally&) = delete;

  // Runs one case; a fatal assertion inside ends only that case.
  void run(const std::string& label, const std::function<void()>& body) {
    SCOPED_TRACE(name_ + ": " + label);
    const int before = failedParts();
    body();
    ++ran_;
    if (failedParts() == before) ++held_;
  }
  void skip(const std::string& label, const std::string& why) {
    ++skipped_;
    std::cout << "[  SKIPPED ] " << name_ << ": " << label << " (" << why
              << ")" << std::endl;
  }
  void noteRss(long kb) { peakRssKb_ = std::max(peakRssKb_, kb); }

 private:
  std::string name_;
  int ran_ = 0;
  int held_ = 0;
  int skipped_ = 0;
  long peakRssKb_ = 0;
};

// Every run: ended by its own return with status 0, said nothing on
// standard error, stayed small.
void expectCleanEnd(const RunResult& r, Tally& tally) {
  EXPECT_EQ(r.signal, 0) << "ended by signal " << r.signal << " ("
                         << strsignal(r.signal) << ")";
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_GT(r.maxRssKb, 0);
  EXPECT_LE(r.maxRssKb, kRssLimitKb);
  tally.noteRss(r.maxRssKb);
}

// Nothing under the fixture changed, except that a missing user file may
// have been created empty (which also touches its directory). Entries in
// `ignored` are changed by the test itself.
void expectNothingWritten(const DoorFixture& door, const Snapshot& before,
                          const std::set<std::string>& ignored = {}) {
  Snapshot after = door.snapshot();
  const std::string mwork = door.systemDir() + "/mwork";
  const std::string created = mwork + "/USERS.DAT";
  bool userFileCreated = false;
  for (const auto& [path, state] : after) {
    if (before.count(path) || ignored.count(path)) continue;
    EXPECT_EQ(path, created) << "a file was created";
    const auto mode = std::stoul(state.substr(0, state.find(' ')));
    EXPECT_TRUE(S_ISREG(mode)) << path;
    const std::size_t content = state.find(' ', state.find(' ') + 1);
    EXPECT_EQ(state.substr(content + 1), "") << path << " is not empty";
    userFileCreated = userFileCreated || path == created;
  }
  for (const auto& [path, state] : before) {
    if (ignored.count(path)) continue;
    if (userFileCreated && path == mwork) continue;
    auto it = after.find(path);
    if (it == after.end()) {
      ADD_FAILURE() << path << " was removed";
      continue;
    }
    // Mode and modification time lead each state; the bytes follow.
    EXPECT_TRUE(it->second == state)
        << path << " changed: " << it->second.substr(0, 60) << " was "
        << state.substr(0, 60);
  }
}

// The standard fixture: record 25, JOHN SMITH alias JS, ANSI.
void standardFiles(DoorFixture& door, const std::string& drop) {
  door.drop(drop);
  door.users(userFile(25, "JOHN SMITH", "JS"));
}

RunOptions localOptions(const DoorFixture& door) {
  RunOptions options;
  options.args = door.args;
  options.env = door.env();
  return options;
}

RunOptions remoteOptions(const DoorFixture& door, const PtyPair& pty) {
  RunOptions options = localOptions(door);
  options.env.push_back("DOORMAN_COM1=" + pty.slavePath());
  options.inputOpen = true;
  return options;
}

// A display file and what it turns into: the bytes the caller gets and the
// bytes the sysop's screen (a pipe) gets in a remote run.
struct Display {
  std::string file;
  std::string sent;
  std::string shown;
  std::vector<std::size_t> promptEnds;  // offsets in `sent` after a prompt

  void line(const std::string& inFile, const std::string& out) {
    file += inFile + "\r\n";
    sent += out + "\n\r";
    shown += out + "\r\n";
  }
  void plain(const std::string& text) { line(text, text); }
  // `text` followed by @MORE@: sent with its blank, then the prompt.
  void pause(const std::string& text) {
    file += text + "@MORE@\r\n";
    sent += text + " \n\r" + kPrompt;
    promptEnds.push_back(sent.size());
    sent += "\n\r";
    shown += text + " \r\n";
  }
};

// A line of 999 bytes that tells its number.
std::string bigLine(int i) {
  std::string line = std::to_string(1000 + i) + ":";
  line += std::string(999 - line.size(), static_cast<char>('a' + i % 26));
  return line;
}

bool waitReadable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, timeoutMs) > 0;
}

// Waits until the door's standard output holds `text`.
bool waitForOutput(const DoorProcess& process, const std::string& text,
                   int timeoutMs = 10000) {
  for (int waited = 0; waited < timeoutMs; waited += 5) {
    if (process.output().find(text) != std::string::npos) return true;
    sleepMs(5);
  }
  return false;
}

// A test may write to a door that has ended; the write must fail, not kill.
struct FaultTest : ::testing::Test {
  void SetUp() override { ::signal(SIGPIPE, SIG_IGN); }
};

// --- 1. The caller hangs up after k bytes. ---------------------------------

struct HangUpCase {
  std::string label;
  bool withPause;
  std::size_t k;
};

TEST_F(FaultTest, HangUpAfterAnyNumberOfBytes) {
  Tally tally("hang-up-after-k");
  // 10,000,000 bits per second: the drain wait is the bare second.
  const std::string drop = dropFile("25", "Y", "1", "10000000", "0");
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

// --- 2. The caller types without a break through the whole display. -------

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
      standardFiles(door, dropFile("25", "Y", "1", "10000000", "0"));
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

// --- 3. Standard input closed. ---------------------------------------------

TEST_F(FaultTest, StandardInputClosed) {
  Tally tally("stdin-closed");
  const std::string firstPause = "one \r\n" + kPrompt;
  const std::string secondPause = firstPause + "\r\ntwo \r\n" + kPrompt;
  struct Case {
    std::string label;
    std::string keys;   // typed before the input closes
    bool closedAtStart;  // descriptor 0 closed before the door starts
    std::string waitFor;  // empty: input at its end from the start
    int delayMs;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"at its end from the start", "", false, "", 0, firstPause},
      {"descriptor closed at start", "", true, "", 0, firstPause},
      {"closed at once in the pause", "", false, firstPause, 0, firstPause},
      {"closed 50 ms into the pause", "", false, firstPause, 50, firstPause},
      {"closed 300 ms into the pause", "", false, firstPause, 300,
       firstPause},
      {"closed in the second pause", "x", false, secondPause, 20,
       secondPause},
  };
  for (const auto& c : cases) {
    tally.run(c.label, [&] {
      DoorFixture door;
      standardFiles(door, dropFile("25", "Y", "0", "2400", "0"));
      door.display("25.ans", "one@MORE@\r\ntwo@MORE@\r\nthree\r\n");
      const Snapshot before = door.snapshot();
      RunOptions options = localOptions(door);
      options.input = c.keys;
      options.inputClosed = c.closedAtStart;
      options.inputOpen = !c.waitFor.empty();
      DoorProcess process(options);
      if (!c.waitFor.empty()) {
        EXPECT_TRUE(waitForOutput(process, c.waitFor));
        sleepMs(c.delayMs);
        process.closeInput();
      }
      const RunResult r = process.wait(10000);
      expectCleanEnd(r, tally);
      EXPECT_EQ(r.out, c.expected);
      expectNothingWritten(door, before);
    });
  }
}

// --- 4. Standard output closed or unwritable. ------------------------------

enum class Output { kClosed, kClosedWithInput, kBrokenPipe };

void applyOutput(RunOptions& options, Output output) {
  options.outputClosed = output != Output::kBrokenPipe;
  options.inputClosed = output == Output::kClosedWithInput;
  options.outputBrokenPipe = output == Output::kBrokenPipe;
}

TEST_F(FaultTest, StandardOutputClosed) {
  Tally tally("stdout-closed");
  const std::vector<std::pair<std::string, Output>> outputs = {
      {"descriptor 1 closed", Output::kClosed},
      {"descriptors 0 and 1 closed", Output::kClosedWithInput},
      {"a pipe nobody reads (SIGPIPE)", Output::kBrokenPipe},
  };
  for (const auto& [name, output] : outputs) {
    for (const bool withPause : {true, false}) {
      // A local run: the screen cannot be written, so the run ends at
      // once, without waiting for a key that never comes.
      tally.run("local, " + name + (withPause ? ", pause" : ", no pause"),
                [&, output = output] {
                  DoorFixture door;
                  standardFiles(door, dropFile("25", "Y", "0", "2400", "0"));
                  door.display("25.ans", withPause
                                             ? "one@MORE@\r\ntwo\r\n"
                                             : "one\r\ntwo\r\n");
                  const Snapshot before = door.snapshot();
                  RunOptions options = localOptions(door);
                  options.inputOpen = true;  // no key ever comes
                  options.timeoutMs = 10000;
                  applyOutput(options, output);
                  const RunResult r = runDoorman(options);
                  expectCleanEnd(r, tally);
                  expectNothingWritten(door, before);
                });
    }
    // A remote run: the caller gets every byte all the same.
    tally.run("remote, " + name, [&, output = output] {
      Display d;
      d.line("Hello @USER@", "Hello JOHN SMITH ");
      for (int i = 0; i < 100; ++i) d.plain(bigLine(i));
      d.pause("one");
      d.plain("two");
      DoorFixture door;
      standardFiles(door, dropFile("25", "Y", "1", "10000000", "0"));
      door.display("25.ans", d.file);
      const Snapshot before = door.snapshot();
      PtyPair pty;
      const termios settings = pty.settings();
      RunOptions options = remoteOptions(door, pty);
      applyOutput(options, output);
      DoorProcess process(options);
      std::string got = pty.read(d.promptEnds[0], 5000);
      if (got.size() == d.promptEnds[0]) pty.write("k");
      got += pty.read(d.sent.size() - got.size(), 5000);
      const RunResult r = process.wait(20000);
      expectCleanEnd(r, tally);
      EXPECT_EQ(got.size(), d.sent.size());
      EXPECT_TRUE(got == d.sent) << "the caller did not get every byte";
      EXPECT_EQ(pty.read(1, 100), "") << "nothing after the display";
      EXPECT_TRUE(sameSettings(pty.settings(), settings));
      expectNothingWritten(door, before);
    });
  }
}

// --- 5. SIGTERM and SIGHUP at random moments. ------------------------------

// The seed of each phase's generator; DOORMAN_FAULT_SEED replaces it.
unsigned seedFor(unsigned phase) {
  const char* seed = std::getenv("DOORMAN_FAULT_SEED");
  return (seed ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10))
               : 20240601u) +
         phase;
}

// How long after the signal the door may take to be gone: far less than
// any wait it could still be in (a 26-second drain, a 30-second pause).
constexpr double kStopSeconds = 5.0;

struct SignalRun {
  int signal;
  int delayMs;
  std::string describe() const {
    return std::string(strsignal(signal)) + " after " +
           std::to_string(delayMs) + " ms";
  }
};

std::vector<SignalRun> signalRuns(unsigned phase, int count, int maxDelayMs) {
  std::mt19937 rng(seedFor(phase));
  std::vector<SignalRun> runs;
  for (int i = 0; i < count; ++i) {
    const int sig = rng() % 2 ? SIGTERM : SIGHUP;
    runs.push_back({sig, static_cast<int>(rng() % (maxDelayMs + 1))});
  }
  return runs;
}

// Signals the door and waits for its end; the end must come soon.
RunResult stopAndWait(DoorProcess& process, int sig) {
  const double signalled = secondsNow();
  process.signal(sig);
  RunResult r = process.wait(20000);
  const double took = secondsNow() - signalled;
  EXPECT_LT(took, kStopSeconds) << "the signal did not end the run at once";
  return r;
}

// A remote run whose caller reads slowly; the signal comes after a random
// number of bytes, and the caller reads nothing more until the door ends.
TEST_F(FaultTest, SignalDuringTheDisplay) {
  Tally tally("signal-during-display");
  Display d;
  for (int i = 0; i < 300; ++i) d.plain(bigLine(i));
  std::mt19937 rng(seedFor(1));
  for (int run = 0; run < 12; ++run) {
    const int sig = rng() % 2 ? SIGTERM : SIGHUP;
    // Well before the end: the door still has lines to send.
    const std::size_t after = 1 + rng() % (d.sent.size() - 100000);
    tally.run(std::string(strsignal(sig)) + " after " +
                  std::to_string(after) + " bytes",
              [&] {
                DoorFixture door;
                // 115,200 bits per second: a drain wait of 27 seconds.
                standardFiles(door, dropFile("25", "Y", "1", "115200", "0"));
                door.display("25.ans", d.file);
                const Snapshot before = door.snapshot();
                PtyPair pty;
                const termios settings = pty.settings();
                DoorProcess process(remoteOptions(door, pty));
                std::string got;
                while (got.size() < after) {
                  const std::string part = pty.read(
                      std::min<std::size_t>(2048, after - got.size()), 5000);
                  if (part.empty()) break;
                  got += part;
                  sleepMs(1);
                }
                ASSERT_EQ(got.size(), after);
                const RunResult r = stopAndWait(process, sig);
                expectCleanEnd(r, tally);
                got += pty.read(d.sent.size(), 200);
                EXPECT_TRUE(got == d.sent.substr(0, got.size()))
                    << "the caller got other bytes than the display";
                EXPECT_TRUE(d.shown.starts_with(r.out));
                EXPECT_TRUE(sameSettings(pty.settings(), settings));
                expectNothingWritten(door, before);
              });
  }
}

TEST_F(FaultTest, SignalDuringTheRemotePause) {
  Tally tally("signal-during-pause");
  Display d;
  d.plain("one");
  d.pause("two");
  d.plain("three");
  for (const SignalRun& run : signalRuns(2, 8, 300)) {
    tally.run(run.describe(), [&] {
      DoorFixture door;
      standardFiles(door, dropFile("25", "Y", "1", "115200", "0"));
      door.display("25.ans", d.file);
      const Snapshot before = door.snapshot();
      PtyPair pty;
      const termios settings = pty.settings();
      DoorProcess process(remoteOptions(door, pty));
      const std::string got = pty.read(d.promptEnds[0], 5000);
      EXPECT_EQ(got, d.sent.substr(0, d.promptEnds[0]));
      sleepMs(run.delayMs);
      const RunResult r = stopAndWait(process, run.signal);
      expectCleanEnd(r, tally);
      EXPECT_EQ(pty.read(1, 100), "") << "nothing is sent after the signal";
      EXPECT_EQ(r.out, "one\r\ntwo \r\n");
      EXPECT_TRUE(sameSettings(pty.settings(), settings));
      expectNothingWritten(door, before);
    });
  }
}

TEST_F(FaultTest, SignalDuringTheDrainWait) {
  Tally tally("signal-during-drain");
  // 3,000 bytes at 1,200 bits per second: a drain wait of 26 seconds.
  const std::string file = std::string(2998, 'x') + "\r\n";
  for (const SignalRun& run : signalRuns(3, 8, 1500)) {
    tally.run(run.describe(), [&] {
      DoorFixture door;
      standardFiles(door, dropFile("25", "Y", "1", "1200", "0"));
      door.display("25.ans", file);
      const Snapshot before = door.snapshot();
      PtyPair pty;
      const termios settings = pty.settings();
      DoorProcess process(remoteOptions(door, pty));
      EXPECT_EQ(pty.read(3000, 5000).size(), 3000u);
      sleepMs(run.delayMs);
      const RunResult r = stopAndWait(process, run.signal);
      expectCleanEnd(r, tally);
      EXPECT_TRUE(sameSettings(pty.settings(), settings));
      expectNothingWritten(door, before);
    });
  }
}

TEST_F(FaultTest, SignalDuringTheLocalPause) {
  Tally tally("signal-during-local-pause");
  const std::string shown = "one \r\n" + kPrompt;
  for (const SignalRun& run : signalRuns(4, 6, 300)) {
    tally.run(run.describe(), [&] {
      DoorFixture door;
      standardFiles(door, dropFile("25", "Y", "0", "2400", "0"));
      door.display("25.ans", "one@MORE@\r\ntwo\r\n");
      const Snapshot before = door.snapshot();
      RunOptions options = localOptions(door);
      options.inputOpen = true;
      DoorProcess process(options);
      EXPECT_TRUE(waitForOutput(process, shown));
      sleepMs(run.delayMs);
      const RunResult r = stopAndWait(process, run.signal);
      expectCleanEnd(r, tally);
      EXPECT_EQ(r.out, shown);
      expectNothingWritten(door, before);
    });
  }
}

// A local run on a terminal, the sysop's console: the door makes its input
// raw and draws in a scroll region; after the signal both are put back.
TEST_F(FaultTest, SignalDuringTheLocalPauseOnATerminal) {
  Tally tally("signal-during-console-pause");
  for (const SignalRun& run : signalRuns(6, 6, 300)) {
    tally.run(run.describe(), [&] {
      DoorFixture door;
      standardFiles(door, dropFile("25", "Y", "0", "2400", "0"));
      door.display("25.ans", "one@MORE@\r\ntwo\r\n");
      const Snapshot before = door.snapshot();
      PtyPair console;
      const termios settings = console.settings();
      RunOptions options = localOptions(door);
      options.terminal = console.slavePath();
      DoorProcess process(options);
      std::string shown;
      const double start = secondsNow();
      while (shown.find(kPrompt) == std::string::npos &&
             secondsNow() - start < 10) {
        shown += console.read(4096, 20);
      }
      ASSERT_NE(shown.find(kPrompt), std::string::npos);
      EXPECT_FALSE(console.settings().c_lflag & ICANON) << "input is raw";
      sleepMs(run.delayMs);
      const RunResult r = stopAndWait(process, run.signal);
      expectCleanEnd(r, tally);
      shown += console.read(4096, 200);
      const std::string after = shown.substr(shown.find(kPrompt));
      EXPECT_NE(after.find("\x1b[r\x1b[?7h\x1b[0m"), std::string::npos)
          << "the scroll region, autowrap and colours are put back";
      EXPECT_EQ(after.find("two"), std::string::npos);
      EXPECT_TRUE(sameSettings(console.settings(), settings));
      expectNothingWritten(door, before);
    });
  }
}

// A local run whose screen is a FIFO that the test never reads: the door
// sits in a blocking write when the signal comes.
TEST_F(FaultTest, SignalDuringABlockedLocalScreen) {
  Tally tally("signal-during-blocked-screen");
  std::string file;
  for (int i = 0; i < 1000; ++i) file += bigLine(i) + "\r\n";
  for (const SignalRun& run : signalRuns(5, 6, 200)) {
    tally.run(run.describe(), [&] {
      DoorFixture door;
      standardFiles(door, dropFile("25", "Y", "0", "2400", "0"));
      door.display("25.ans", file);
      const Snapshot before = door.snapshot();
      TempDir fifoDir;
      const std::string fifo = fifoDir.path() + "/screen";
      ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
      const int reader =
          ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(reader, 0);
      const int capacity = ::fcntl(reader, F_GETPIPE_SZ);
      RunOptions options = localOptions(door);
      options.outputPath = fifo;
      DoorProcess process(options);
      int queued = 0;
      for (int waited = 0; waited < 10000 && queued < capacity; waited += 5) {
        sleepMs(5);
        ::ioctl(reader, FIONREAD, &queued);
      }
      EXPECT_EQ(queued, capacity) << "the screen never filled";
      sleepMs(run.delayMs);
      const RunResult r = stopAndWait(process, run.signal);
      ::close(reader);
      expectCleanEnd(r, tally);
      expectNothingWritten(door, before);
    });
  }
}

// --- 6. Files that cannot be read, are directories or FIFOs, or vanish. ---

// Whether this process can make a child drop to the unprivileged user.
bool canRunAsNobody() {
  const pid_t child = ::fork();
  if (child == 0) {
    _exit(::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// kReadable: the control, everything in order (as nobody when the
// unreadable cases run so), to show that those fail for the one file alone.
enum class Kind { kReadable, kUnreadable, kDirectory, kFifo };

TEST_F(FaultTest, FilesThatCannotBeRead) {
  Tally tally("bad-files");
  // Root reads a file of mode 000 all the same, so as root the door runs
  // as nobody for those cases.
  const bool root = ::geteuid() == 0;
  const bool asNobody = root && canRunAsNobody();
  struct Case {
    std::string label;
    std::string relative;  // the file as the fixture writes it
    std::string stored;    // the name to put in its place
    Kind kind;
    bool remote;
  };
  const std::vector<Case> cases = {
      {"control: all readable", "", "", Kind::kReadable, false},
      {"control: all readable, remote", "", "", Kind::kReadable, true},
      {"drop file unreadable", "c/bbs/zarnex.sys", "", Kind::kUnreadable,
       false},
      {"drop file a directory", "c/bbs/zarnex.sys", "c/bbs/ZARNEX.SYS",
       Kind::kDirectory, false},
      {"drop file a FIFO", "c/bbs/zarnex.sys", "c/bbs/ZARNEX.SYS",
       Kind::kFifo, false},
      {"user file unreadable", "c/bbs/mwork/users.dat", "",
       Kind::kUnreadable, false},
      {"user file a directory", "c/bbs/mwork/users.dat",
       "c/bbs/mwork/USERS.DAT", Kind::kDirectory, false},
      {"user file a FIFO", "c/bbs/mwork/users.dat", "c/bbs/mwork/USERS.DAT",
       Kind::kFifo, false},
      {"display file unreadable", "d/disp/25.ans", "", Kind::kUnreadable,
       false},
      {"display file unreadable, remote (port opened first)",
       "d/disp/25.ans", "", Kind::kUnreadable, true},
      {"display file a directory", "d/disp/25.ans", "d/disp/25.ANS",
       Kind::kDirectory, false},
      {"display file a FIFO", "d/disp/25.ans", "d/disp/25.ANS", Kind::kFifo,
       false},
      {"display file a FIFO, remote", "d/disp/25.ans", "d/disp/25.ANS",
       Kind::kFifo, true},
  };
  for (const auto& c : cases) {
    const bool permissions =
        c.kind == Kind::kUnreadable || c.kind == Kind::kReadable;
    if (permissions && root && !asNobody) {
      tally.skip(c.label, "root, and no way to run the door as another user");
      continue;
    }
    tally.run(c.label, [&] {
      DoorFixture door;
      standardFiles(door, dropFile("25", "Y", c.remote ? "1" : "0",
                                   "10000000", "0"));
      door.display("25.ans", "shown only when all is well\r\n");
      const std::string path = door.root.path() + "/" + c.relative;
      if (c.kind == Kind::kUnreadable) {
        ASSERT_EQ(::chmod(path.c_str(), 0), 0);
      } else if (c.kind != Kind::kReadable) {
        ASSERT_EQ(::unlink(path.c_str()), 0);
        const std::string stored = door.root.path() + "/" + c.stored;
        if (c.kind == Kind::kDirectory) {
          door.root.mkdir(c.stored);
        } else {
          ASSERT_EQ(::mkfifo(stored.c_str(), 0644), 0);
        }
      }
      PtyPair pty;
      const termios settings = pty.settings();
      RunOptions options =
          c.remote ? remoteOptions(door, pty) : localOptions(door);
      if (permissions && asNobody) {
        ASSERT_EQ(::chmod(door.root.path().c_str(), 0755), 0);
        ASSERT_EQ(::chown(pty.slavePath().c_str(), kNobody, -1), 0);
        options.uid = kNobody;
        options.gid = kNobody;
      }
      const Snapshot before = door.snapshot();
      options.timeoutMs = 10000;
      const RunResult r = runDoorman(options);
      expectCleanEnd(r, tally);
      const bool shown = c.kind == Kind::kReadable;
      EXPECT_EQ(r.out, shown ? "shown only when all is well\r\n" : "");
      EXPECT_EQ(pty.read(100, 100),
                shown && c.remote ? "shown only when all is well\n\r" : "")
          << "what is sent";
      EXPECT_TRUE(sameSettings(pty.settings(), settings));
      expectNothingWritten(door, before);
    });
  }
  // A missing user file is the one file the door may create.
  tally.run("user file missing (created empty)", [&] {
    DoorFixture door;
    standardFiles(door, dropFile("25", "Y", "0", "2400", "0"));
    door.display("25.ans", "[@USER@]\r\n");
    ASSERT_EQ(::unlink((door.systemDir() + "/mwork/users.dat").c_str()), 0);
    const Snapshot before = door.snapshot();
    const RunResult r = door.run();
    expectCleanEnd(r, tally);
    EXPECT_EQ(r.out, "[] \r\n");
    expectNothingWritten(door, before);
    EXPECT_EQ(door.snapshot().count(door.systemDir() + "/mwork/USERS.DAT"),
              1u);
  });
}

// Files whose display file is found by the choice but is gone when the
// door opens it.
class VanishingDisplay : public FakeFiles {
 public:
  std::unique_ptr<InputFile> openRead(std::string_view path) override {
    if (path == "D:\\DISP\\25.ANS") {
      requests.push_back("open " + std::string(path));
      throw Failure("no such file");
    }
    return FakeFiles::openRead(path);
  }
};

// The window between the choice and the open cannot be hit on purpose with
// the real binary, so the driver is run on fakes: the display file is
// found, then fails to open.
TEST_F(FaultTest, DisplayFileVanishingBetweenChoiceAndOpen) {
  Tally tally("display-vanishes (driver on fakes)");
  for (const bool remote : {false, true}) {
    tally.run(remote ? "remote" : "local", [&] {
      FakeScreen screen;
      FakeKeyboard keyboard;
      FakeClock clock;
      VanishingDisplay files;
      FakeLink link{clock};
      Platform platform{screen, keyboard, clock, files, link};
      files.files["C:\\BBS\\ZARNEX.SYS"] =
          dropFile("25", "Y", remote ? "1" : "0", "2400", "0");
      files.files["C:\\BBS\\MWORK\\USERS.DAT"] = userFile(25, "JOHN SMITH");
      files.files["D:\\DISP\\25.ANS"] = "never shown\r\n";
      int openAtRest = -1;
      clock.onRest = [&] { openAtRest = files.openCount; };
      EXPECT_EQ(runDoor(platform, "C:\\BBS D:\\DISP"), 0);
      EXPECT_EQ(files.requests.back(), "open D:\\DISP\\25.ANS");
      EXPECT_EQ(screen.out, "");
      EXPECT_EQ(link.sent, "");
      EXPECT_EQ(files.openCount, 0) << "every file is closed";
      EXPECT_TRUE(openAtRest <= 0) << "files are closed before any wait";
      EXPECT_TRUE(files.created.empty());
      if (remote) {
        const std::vector<std::string> events{"open 1 2400 0", "watch 2",
                                              "close"};
        EXPECT_EQ(link.events, events) << "the port is opened and put back";
      } else {
        EXPECT_TRUE(link.events.empty());
      }
    });
  }
}

// The real binary while a thread keeps swapping the display file's name
// between a file, a FIFO, a directory and nothing: whatever the door finds
// at the choice and at the open, it shows the whole file or nothing, and
// never waits on the FIFO.
TEST_F(FaultTest, DisplayFileSwappedWhileTheDoorRuns) {
  Tally tally("display-swapped-by-a-racing-thread");
  DoorFixture door;
  standardFiles(door, dropFile("25", "Y", "0", "2400", "0"));
  const std::string dir = door.displayDir();
  door.display("real.txt", "shown\r\n");
  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0644), 0);
  door.root.mkdir("d/disp/dir");
  ASSERT_EQ(::symlink("real.txt", (dir + "/25.ans").c_str()), 0);
  const std::set<std::string> ignored{dir, dir + "/25.ans", dir + "/.next"};
  const Snapshot before = door.snapshot();
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    const char* targets[] = {"real.txt", "fifo", "dir", "gone"};
    const std::string next = dir + "/.next";
    const std::string name = dir + "/25.ans";
    for (unsigned i = 0; !stop; ++i) {
      ::unlink(next.c_str());
      if (::symlink(targets[i % 4], next.c_str()) == 0) {
        ::rename(next.c_str(), name.c_str());
      }
      ::usleep(50);
    }
  });
  int shown = 0;
  for (int run = 0; run < 40; ++run) {
    tally.run("run " + std::to_string(run), [&] {
      RunOptions options = localOptions(door);
      options.timeoutMs = 10000;
      const RunResult r = runDoorman(options);
      expectCleanEnd(r, tally);
      EXPECT_TRUE(r.out == "" || r.out == "shown\r\n") << r.out;
      if (r.out != "") ++shown;
    });
  }
  stop = true;
  swapper.join();
  expectNothingWritten(door, before, ignored);
  std::cout << "display swapped: shown in " << shown << " of 40 runs"
            << std::endl;
}

// --- 7. A user file locked by another program. -----------------------------

enum Locks { kPosix = 1, kFlock = 2, kOpenFile = 4 };

// Another program that holds the user file open for writing, locked, until
// the object goes.
class LockHolder {
 public:
  LockHolder(const std::string& path, int locks) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(release_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release_[1]);
      const int fd = ::open(path.c_str(), O_RDWR);
      struct flock whole {};
      whole.l_type = F_WRLCK;
      whole.l_whence = SEEK_SET;
      bool locked = fd >= 0;
      if (locks & kPosix) locked = locked && ::fcntl(fd, F_SETLK, &whole) == 0;
      if (locks & kOpenFile) {
        locked = locked && ::fcntl(fd, F_OFD_SETLK, &whole) == 0;
      }
      if (locks & kFlock) {
        locked = locked && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
      }
      const char answer = locked ? 'y' : 'n';
      [[maybe_unused]] ssize_t n = ::write(ready[1], &answer, 1);
      char byte;
      n = ::read(release_[0], &byte, 1);
      _exit(0);
    }
    ::close(ready[1]);
    ::close(release_[0]);
    char answer = 0;
    locked_ = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
    ::close(ready[0]);
  }
  ~LockHolder() {
    ::close(release_[1]);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  bool locked() const { return locked_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int release_[2] = {-1, -1};
  bool locked_ = false;
};

TEST_F(FaultTest, UserFileLockedByAnotherProgram) {
  Tally tally("user-file-locked");
  struct Case {
    std::string label;
    int locks;
    bool remote;
  };
  const std::vector<Case> cases = {
      {"POSIX write lock", kPosix, false},
      {"flock", kFlock, false},
      {"POSIX write lock and flock", kPosix | kFlock, false},
      {"open file description lock", kOpenFile, false},
      {"POSIX write lock and flock, remote", kPosix | kFlock, true},
  };
  for (const auto& c : cases) {
    tally.run(c.label, [&] {
      DoorFixture door;
      standardFiles(door, dropFile("25", "Y", c.remote ? "1" : "0",
                                   "10000000", "0"));
      door.display("25.ans", "[@USER@]\r\n");
      const std::string users = door.systemDir() + "/mwork/users.dat";
      LockHolder holder(users, c.locks);
      ASSERT_TRUE(holder.locked());
      const Snapshot before = door.snapshot();
      PtyPair pty;
      const termios settings = pty.settings();
      RunOptions options =
          c.remote ? remoteOptions(door, pty) : localOptions(door);
      options.timeoutMs = 10000;
      DoorProcess process(options);
      std::string got;
      if (c.remote) got = pty.read(16, 5000);
      const RunResult r = process.wait(10000);
      expectCleanEnd(r, tally);
      EXPECT_EQ(r.out, "[JOHN SMITH] \r\n") << "the record was read";
      if (c.remote) {
        EXPECT_EQ(got, "[JOHN SMITH] \n\r");
        EXPECT_TRUE(sameSettings(pty.settings(), settings));
      }
      expectNothingWritten(door, before);
      // The other program still holds its locks.
      const int fd = ::open(users.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      struct flock probe {};
      probe.l_type = F_RDLCK;
      probe.l_whence = SEEK_SET;
      if (c.locks & kPosix) {
        ASSERT_EQ(::fcntl(fd, F_GETLK, &probe), 0);
        EXPECT_EQ(probe.l_type, F_WRLCK);
        EXPECT_EQ(probe.l_pid, holder.pid());
      }
      if (c.locks & kOpenFile) {
        probe = {};
        probe.l_type = F_RDLCK;
        probe.l_whence = SEEK_SET;
        ASSERT_EQ(::fcntl(fd, F_OFD_GETLK, &probe), 0);
        EXPECT_EQ(probe.l_type, F_WRLCK);
      }
      if (c.locks & kFlock) {
        EXPECT_NE(::flock(fd, LOCK_SH | LOCK_NB), 0);
      }
      ::close(fd);
    });
  }
}

// --- 8. A gibibyte display file. -------------------------------------------

// Streams 1 GiB through a local run to /dev/null and checks that the peak
// memory stays where a tiny run's is. Takes some seconds: exclude it with
// ctest -E Slow, or set DOORMAN_SKIP_SLOW=1.
TEST_F(FaultTest, SlowGibibyteDisplayInLittleMemory) {
  if (std::getenv("DOORMAN_SKIP_SLOW")) GTEST_SKIP() << "DOORMAN_SKIP_SLOW";
  Tally tally("gibibyte-display");
  constexpr std::uint64_t kBlock = 1 << 20;
  constexpr std::uint64_t kSize = kBlock * 1024;
  DoorFixture door;
  standardFiles(door, dropFile("25", "Y", "0", "2400", "0"));
  door.display("25.ans", "tiny\r\n");
  long tinyKb = 0;
  tally.run("a tiny display, for comparison", [&] {
    RunOptions options = localOptions(door);
    options.outputPath = "/dev/null";
    const RunResult r = runDoorman(options);
    expectCleanEnd(r, tally);
    tinyKb = r.maxRssKb;
  });
  // The big file lives outside the fixture, whose snapshot reads every
  // file: 13,107 lines of 80 bytes and one of 16 fill each 1 MiB block,
  // and a pause at the very end shows that the door read it all.
  TempDir big;
  const std::string path = big.mkdir("disp") + "/25.ans";
  {
    std::string block;
    for (int i = 0; i < 13107; ++i) {
      std::string line = std::to_string(100000 + i) + " ";
      line += std::string(78 - line.size(), 'x') + "\r\n";
      block += line;
    }
    block += "0123456789abcd\r\n";
    ASSERT_EQ(block.size(), kBlock);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < 1024; ++i) {
      ASSERT_EQ(::write(fd, block.data(), block.size()),
                static_cast<ssize_t>(block.size()));
    }
    ASSERT_EQ(::write(fd, "@PAUSE@\r\n", 9), 9);
    ::close(fd);
  }
  tally.run("1 GiB to /dev/null", [&] {
    const Snapshot before = door.snapshot();
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    RunOptions options;
    options.args = door.args;
    options.env = {"DOORMAN_DRIVE_C=" + door.root.path() + "/c",
                   "DOORMAN_DRIVE_D=" + big.path()};
    options.outputPath = "/dev/null";
    options.inputOpen = true;
    const double start = secondsNow();
    DoorProcess process(options);
    // The door sits in the final pause once it has read every byte.
    const std::string io = "/proc/" + std::to_string(process.pid()) + "/io";
    const std::string stat = "/proc/" + std::to_string(process.pid()) + "/stat";
    std::uint64_t read = 0;
    long ownPeakKb = 0;
    while (read < kSize && secondsNow() - start < 60) {
      sleepMs(20);
      const std::string state = readFileBytes(stat);
      const std::size_t paren = state.rfind(") ");
      if (paren == std::string::npos || state[paren + 2] == 'Z') break;
      std::ifstream in(io);
      std::string key;
      std::uint64_t value = 0;
      while (in >> key >> value) {
        if (key == "rchar:") read = value;
      }
      // The door's own high-water mark, without what the fork carried over
      // from the test process into ru_maxrss.
      std::istringstream status(readFileBytes(
          "/proc/" + std::to_string(process.pid()) + "/status"));
      for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) {
          ownPeakKb = std::strtol(line.c_str() + 6, nullptr, 10);
        }
      }
    }
    EXPECT_GE(read, kSize) << "the door did not read the whole file";
    process.writeInput("k");
    const RunResult r = process.wait(60000);
    const double took = secondsNow() - start;
    expectCleanEnd(r, tally);
    std::cout << "gibibyte display: " << took << " s, peak RSS "
              << r.maxRssKb << " KiB (VmHWM at the final pause " << ownPeakKb
              << " KiB; a tiny display: " << tinyKb << " KiB)" << std::endl;
    if (!kSanitized) {
      EXPECT_LE(r.maxRssKb, tinyKb + 4 * 1024) << "memory grew with the file";
    }
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_size, st.st_size);
    EXPECT_EQ(after.st_mtim.tv_sec, st.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, st.st_mtim.tv_nsec);
    expectNothingWritten(door, before);
  });
  ::unlink(path.c_str());
}

}  // namespace
}  // namespace doorman::test
