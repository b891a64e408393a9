// SIGTERM and SIGHUP at random moments: during the display, a remote or
// local pause, the drain wait and a blocked screen write.
#include "support/fault_checks.h"

namespace doorman::test {
namespace {

using namespace std::string_literals;

// --- SIGTERM and SIGHUP at random moments.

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

// A stop that arrives while the door is still starting up (here: already
// pending when it starts, blocked as the host left it) is acted on as soon
// as the door can: the run ends through the shutdown path instead of
// waiting at the pause for a key that never comes.
TEST_F(FaultTest, SignalPendingAtStart) {
  Tally tally("signal-pending-at-start");
  for (const int sig : {SIGTERM, SIGHUP}) {
    tally.run(strsignal(sig), [&] {
      DoorFixture door;
      standardFiles(door, dropFile("25", "Y", "0", "2400", "0"));
      door.display("25.ans", "one@MORE@\r\ntwo\r\n");
      const Snapshot before = door.snapshot();
      RunOptions options = localOptions(door);
      options.inputOpen = true;
      options.pendingSignal = sig;
      DoorProcess process(options);
      const RunResult r = process.wait(5000);
      expectCleanEnd(r, tally);
      EXPECT_EQ(r.out.find("two"), std::string::npos);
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

}  // namespace
}  // namespace doorman::test
