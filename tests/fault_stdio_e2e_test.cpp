// Faults in what the host hands the door: standard input closed, standard
// output closed or unwritable.
#include "support/fault_checks.h"

namespace doorman::test {
namespace {

using namespace std::string_literals;

// --- Standard input closed.

TEST_F(FaultTest, StandardInputClosed) {
  Tally tally("stdin-closed");
  const std::string firstPause = "one \r\n" + kPrompt;
  // Output accumulates over the run, so this holds the first page too. The key x answers the first
  // prompt, then "two" and a second prompt follow.
  const std::string secondPause = firstPause + "\r\ntwo \r\n" + kPrompt;
  struct Case {
    std::string label;
    std::string keys;   // typed before the input closes
    bool closedAtStart;  // descriptor 0 closed before the door starts
    // Also decides how the input is set up: a text here keeps the input open until that text has
    // been seen and delayMs has passed.
    std::string waitFor;  // empty: input at its end from the start
    int delayMs;
    // The whole output, compared exactly. "three" appears in no case, because a closed input must
    // end the run at the pause and not count as a key.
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
      // Taken once the drop file and display are in place, so that only what the door itself
      // changes can differ afterwards.
      const Snapshot before = door.snapshot();
      RunOptions options = localOptions(door);
      options.input = c.keys;
      options.inputClosed = c.closedAtStart;
      options.inputOpen = !c.waitFor.empty();
      DoorProcess process(options);
      if (!c.waitFor.empty()) {
        // Waiting for the prompt first makes delayMs count from the pause and not from the start
        // of the process, which would make the 50 ms and 300 ms cases depend on start-up time.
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

// --- Standard output closed or unwritable.

enum class Output { kClosed, kClosedWithInput, kBrokenPipe };

// Sets all three flags on each call, replacing earlier values. For example, kClosedWithInput gives
// outputClosed and inputClosed true and outputBrokenPipe false.
void applyOutput(RunOptions& options, Output output) {
  options.outputClosed = output != Output::kBrokenPipe;
  options.inputClosed = output == Output::kClosedWithInput;
  options.outputBrokenPipe = output == Output::kBrokenPipe;
}

// Each of the three outputs gets two local runs, with and without a pause, and one remote run:
// nine in all.
TEST_F(FaultTest, StandardOutputClosed) {
  Tally tally("stdout-closed");
  const std::vector<std::pair<std::string, Output>> outputs = {
      {"descriptor 1 closed", Output::kClosed},
      {"descriptors 0 and 1 closed", Output::kClosedWithInput},
      {"a pipe nobody reads (SIGPIPE)", Output::kBrokenPipe},
  };
  // The lambdas below copy output with an init-capture, since a structured binding could not be
  // captured directly before C++20.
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
      // Collects the display file and, beside it, the bytes the caller should receive, so both
      // come from the same calls.
      Display d;
      d.line("Hello @USER@", "Hello JOHN SMITH ");
      for (int i = 0; i < 100; ++i) d.plain(bigLine(i));
      d.pause("one");
      d.plain("two");
      DoorFixture door;
      standardFiles(door, dropFile("25", "Y", "1", kFastSpeed, "0"));
      door.display("25.ans", d.file);
      const Snapshot before = door.snapshot();
      PtyPair pty;
      // Kept from before the door starts, to check at the end that the terminal settings are as
      // they were.
      const termios settings = pty.settings();
      RunOptions options = remoteOptions(door, pty);
      applyOutput(options, output);
      DoorProcess process(options);
      std::string got = pty.read(d.promptEnds[0], 5000);
      // The key goes out only when the full length up to the first prompt has arrived; after a
      // short read the size check below reports the failure.
      if (got.size() == d.promptEnds[0]) pty.write("k");
      // Asks only for what is still due, so surplus bytes are left for the last read to find.
      got += pty.read(d.sent.size() - got.size(), 5000);
      const RunResult r = process.wait(20000);
      expectCleanEnd(r, tally);
      EXPECT_EQ(got.size(), d.sent.size());
      // Compared as a bool so that a failure does not print both long texts.
      EXPECT_TRUE(got == d.sent) << "the caller did not get every byte";
      EXPECT_EQ(pty.read(1, 100), "") << "nothing after the display";
      EXPECT_TRUE(sameSettings(pty.settings(), settings));
      expectNothingWritten(door, before);
    });
  }
}

}  // namespace
}  // namespace doorman::test
