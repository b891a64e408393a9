/*
 * Runs the whole door, through runDoor, on fakes that record file requests, link events, screen
 * output and clock rests. The DoorTest fixture puts in a user file, and a test then adds a drop
 * file made by remote() or local() and usually a display file before it calls run(). The checks
 * hold the run to one order: drop file, choice of display file, user file, link, display file,
 * output, drain wait, close. Failures are seen from what did not happen, since each run here
 * returns 0 however it ends.
 */
#include "door/door_driver.h"

#include <gtest/gtest.h>

#include "door/failure.h"
#include "support/fakes.h"

namespace doorman::test {
namespace {

using namespace std::string_literals;

const std::string kDrop = "C:\\BBS\\ZARNEX.SYS";
const std::string kUsers = "C:\\BBS\\MWORK\\USERS.DAT";
const std::string kCommand = "C:\\BBS D:\\DISP";

// A user file whose record 25, the caller's, starts with `record25`.
std::string userRecord(const std::string& record25) {
  // Record 25 starts at byte 24 * 256 = 6144, so 25 * 256 bytes end exactly with it. The
  // replacements are as long as what they replace, so the size holds as long as `record25` has at
  // most 256 bytes.
  std::string file(25 * 256, '\0');
  file.replace(24 * 256, record25.size(), record25);
  file.replace(24 * 256 + 200, 3, "JS\0"s);
  return file;
}

struct DoorTest : ::testing::Test {
  FakeIo fake;
  // Stays -1 if the clock never rests; otherwise it holds the number of open files at the latest
  // rest.
  int openDuringDrain = -1;

  void SetUp() override {
    fake.files.files[kUsers] = userRecord("JOHN SMITH\0"s);
    fake.clock.onRest = [this] { openDuringDrain = fake.files.openCount; };
  }
  void remote(const std::string& baud = "2400") {
    fake.files.files[kDrop] = dropFile("25", "Y", "1", baud, "0");
  }
  void local(const std::string& baud = "2400") {
    fake.files.files[kDrop] = dropFile("25", "Y", "0", baud, "0");
  }
  int run(const std::string& commandLine = kCommand) {
    return runDoor(fake.io, commandLine);
  }
  // Requests are recorded as a verb, a blank and a path. The blank in front makes the whole path
  // match, not just the tail of a longer one.
  bool touched(const std::string& path) const {
    for (const auto& r : fake.files.requests) {
      if (r.ends_with(" " + path)) return true;
    }
    return false;
  }
};

TEST_F(DoorTest, RemoteRunShowsSendsDrainsAndCloses) {
  remote();
  // 12,000 bytes at 2400: 51 seconds of drain.
  std::string screen(11998, 'x');
  // 11,998 bytes and the line end make 12,000: 12000 * 10 / 2400 + 1 = 51 seconds. The speed is in
  // bits, and ten of them are counted for each byte.
  fake.files.files["D:\\DISP\\25.ANS"] = screen + "\r\n";
  const float start = fake.clock.now();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(fake.screen.out, screen + "\n");
  EXPECT_EQ(fake.link.sent, screen + "\n\r");
  ASSERT_EQ(fake.link.events.size(), 3u);
  EXPECT_EQ(fake.link.events[0], "open 1 2400 0");
  EXPECT_EQ(fake.link.events[1], "watch 2");
  EXPECT_EQ(fake.link.events[2], "close");
  const float waited = fake.link.closedAt - start;
  EXPECT_GE(waited, 51.0f);
  // The wait may overshoot by less than one tick, because time is looked at between rests.
  EXPECT_LT(waited, 51.0f + FakeClock::kTick);
  EXPECT_EQ(openDuringDrain, 0) << "files are closed before the drain wait";
  EXPECT_FALSE(fake.screen.needed);
  // The display file is looked for before the user file is opened, and opened only after it.
  const std::vector<std::string> order{
      "open " + kDrop, "find D:\\DISP\\25.ANS", "shared " + kUsers,
      "open D:\\DISP\\25.ANS"};
  EXPECT_EQ(fake.files.requests, order);
}

TEST_F(DoorTest, LocalRunNeverTouchesTheLink) {
  local();
  fake.files.files["D:\\DISP\\25.BBS"] = "Hello @FIRST@\r\n";
  EXPECT_EQ(run(), 0);
  // Two blanks follow the name: one comes with @FIRST@, the other ends a line that held a token.
  EXPECT_EQ(fake.screen.out, "Hello JOHN  \n");
  EXPECT_TRUE(fake.link.events.empty());
  EXPECT_EQ(fake.clock.rests, 0);
  EXPECT_TRUE(fake.screen.needed);
}

TEST_F(DoorTest, BadCommandLinesEndTheRunBeforeAnyFile) {
  remote();
  fake.files.files["D:\\DISP\\25.ANS"] = "x\r\n";
  // In turn: nothing at all, one directory, a tab where a blank must separate the two, and blanks
  // with no second directory behind them.
  for (std::string line : {"", "C:\\BBS", "C:\\BBS\tD:\\DISP", "C:\\BBS   "}) {
    EXPECT_EQ(run(line), 0);
  }
  EXPECT_TRUE(fake.files.requests.empty());
  EXPECT_TRUE(fake.link.events.empty());
  EXPECT_EQ(fake.screen.out, "");
}

TEST_F(DoorTest, DirectoriesGetTheirBackslash) {
  fake.files.files["A\\ZARNEX.SYS"] = dropFile("25", "Y", "0", "2400", "0");
  fake.files.files["B C\\25.ANS"] = "x\r\n";
  fake.files.files["A\\MWORK\\USERS.DAT"] = userRecord("A B\0"s);
  // The first blank separates the directories, so later ones belong to the second: "A" and "B C".
  EXPECT_EQ(run("A B C"), 0);
  EXPECT_EQ(fake.screen.out, "x\n");
}

TEST_F(DoorTest, MissingDisplayFileLeavesUserFileAndLinkAlone) {
  remote();
  fake.files.files.erase(kUsers);
  // The directory is there but the file is not, so opening the user file would create it. An empty
  // `created` thus shows that the run stopped before that step.
  fake.files.directories.insert("C:\\BBS\\MWORK\\");
  EXPECT_EQ(run(), 0);
  EXPECT_FALSE(touched(kUsers));
  EXPECT_TRUE(fake.files.created.empty());
  EXPECT_TRUE(fake.link.events.empty());
}

TEST_F(DoorTest, FailuresBeforeTheLinkEndQuietlyWithoutIt) {
  struct Case {
    const char* name;
    std::function<void(FakeFiles&)> setUp;
  } cases[] = {
      {"no drop file", [](FakeFiles& f) { f.files.erase(kDrop); }},
      {"short drop file",
       [](FakeFiles& f) { f.files[kDrop] = "25\r\n\r\n\r\n"; }},
      {"record 0",
       [](FakeFiles& f) {
         // Record 0 gets a display file of its own, so that a missing display file cannot be what
         // ends the run.
         f.files[kDrop] = dropFile("0", "Y", "1", "2400", "0");
         f.files["D:\\DISP\\0.ANS"] = "x\r\n";
       }},
      {"bad user record",
       [](FakeFiles& f) { f.files[kUsers] = userRecord("SYSOP\0 B"s); }},
  };
  for (const auto& c : cases) {
    // Fresh fakes for each case keep one case's requests and changes out of the next; `setUp` then
    // spoils a single thing in a tree that would otherwise run.
    FakeIo fresh;
    fresh.files.files[kDrop] = dropFile("25", "Y", "1", "2400", "0");
    fresh.files.files[kUsers] = userRecord("JOHN SMITH\0"s);
    fresh.files.files["D:\\DISP\\25.ANS"] = "x\r\n";
    c.setUp(fresh.files);
    EXPECT_EQ(runDoor(fresh.io, kCommand), 0) << c.name;
    EXPECT_EQ(fresh.screen.out, "") << c.name;
    EXPECT_TRUE(fresh.link.events.empty()) << c.name;
    EXPECT_EQ(fresh.files.openCount, 0) << c.name;
    EXPECT_EQ(fresh.clock.rests, 0) << c.name;
  }
}

// The estimate divides by the link speed, so zero gives no estimate and ends the run. That happens
// after the port is opened but before the first line is shown, which is why "close" must still
// come. A local run needs no estimate and shows its file.
TEST_F(DoorTest, LinkSpeedZeroEndsARemoteRunButNotALocalOne) {
  remote("0");
  fake.files.files["D:\\DISP\\25.ANS"] = "x\r\n";
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(fake.screen.out, "");
  EXPECT_EQ(fake.link.sent, "");
  ASSERT_FALSE(fake.link.events.empty());
  EXPECT_EQ(fake.link.events.back(), "close");
  EXPECT_EQ(fake.clock.rests, 0) << "no estimate was made, so no wait";

  FakeIo localRun;
  localRun.files.files[kDrop] = dropFile("25", "Y", "0", "0", "0");
  localRun.files.files[kUsers] = userRecord("JOHN SMITH\0"s);
  localRun.files.files["D:\\DISP\\25.ANS"] = "x\r\n";
  EXPECT_EQ(runDoor(localRun.io, kCommand), 0);
  EXPECT_EQ(localRun.screen.out, "x\n");
}

TEST_F(DoorTest, EstimateOutOfRangeEndsARemoteRun) {
  fake.files.files[kDrop] = dropFile("25", "Y", "1", "300", "0");
  // 982995 * 10 / 300 + 1 = 32767.5, which rounds to 32768, one more than 16 signed bits hold. One
  // byte less would still fit.
  fake.files.files["D:\\DISP\\25.ANS"] = std::string(982995, 'x');
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(fake.screen.out, "");
}

TEST_F(DoorTest, HangUpMidDisplayStillDrainsAndCloses) {
  remote();
  fake.files.files["D:\\DISP\\25.ANS"] = "one\r\ntwo\r\nthree\r\n";
  // "one" and its line end take five bytes, so the sixth is the "t" of the second line. The screen
  // still gets that line whole, and the third line reaches neither side.
  fake.link.hangUpAfter = 6;
  const float start = fake.clock.now();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(fake.link.sent, "one\n\rt");
  EXPECT_EQ(fake.screen.out, "one\ntwo\n");
  EXPECT_EQ(fake.link.events.back(), "close");
  // The estimate comes from the size of the file, not from what was sent: 17 * 10 / 2400 + 1 =
  // 1.07, rounded to 1.
  EXPECT_GE(fake.link.closedAt - start, 1.0f) << "17 bytes: 1 second";
  EXPECT_EQ(fake.link.flushes, 1) << "what was held went out before the wait";
}

TEST_F(DoorTest, ARemotePauseCancelsTheDrainWait) {
  remote();
  // These 20,008 bytes would ask for 84 seconds of drain. A key typed at the prompt shows that the
  // caller has received what came before it, so no wait is left.
  fake.files.files["D:\\DISP\\25.ANS"] = std::string(20000, 'x') + "@MORE@\r\n";
  fake.link.incoming = {'k'};
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(fake.clock.rests, 0);
  EXPECT_EQ(fake.link.events.back(), "close");
}

TEST_F(DoorTest, DrainWaitSpanningMidnightEndsAtMidnight) {
  remote();
  fake.files.files["D:\\DISP\\25.ANS"] = std::string(12000, 'x');
  // The display asks for 51 seconds, but the day has only two ticks left. The wait must end when
  // the clock starts again from zero, so a few rests are all it may take.
  fake.clock.time = 86400.0f - 2 * FakeClock::kTick;
  EXPECT_EQ(run(), 0);
  EXPECT_LE(fake.clock.rests, 3);
  EXPECT_EQ(fake.link.events.back(), "close");
}

TEST_F(DoorTest, HostStopSkipsTheDrainWait) {
  remote();
  fake.files.files["D:\\DISP\\25.ANS"] = "one\r\n";
  struct StoppingLink : FakeLink {
    using FakeLink::FakeLink;
    // Throwing from the first send puts the stop in the middle of the display, when a drain
    // estimate already exists. The port must be closed all the same.
    void send(std::string_view) override { throw HostStop(); }
  } link(fake.clock);
  DoorIo io{fake.screen, fake.keyboard, fake.clock, fake.files, link};
  EXPECT_EQ(runDoor(io, kCommand), 0);
  EXPECT_EQ(fake.clock.rests, 0);
  EXPECT_EQ(link.events.back(), "close");
}

// What the platform is told once the run is set up, and what the run had
// done by then; it may also fail, as a refused system call would.
struct RecordingSetUp : SetUp {
  FakeIo& fake;
  bool fails = false;
  int calls = 0;
  // Remains -1 unless finished() is called.
  int openFiles = -1;
  std::vector<std::string> linkEvents;
  std::string shown, sent;
  RecordingSetUp(FakeIo& io, bool failing) : fake(io), fails(failing) {}
  void finished() override {
    ++calls;
    openFiles = fake.files.openCount;
    linkEvents = fake.link.events;
    shown = fake.screen.out;
    sent = fake.link.sent;
    // Thrown only after everything is recorded, so that the failing cases can be checked like the
    // others.
    if (fails) throw Failure("refused");
  }
};

// The set-up ends once: the drop file and the user file are closed, the
// line and the display file are open, and nothing has been shown or sent.
// Failing there ends the run through the shutdown path like any failure.
TEST(DoorSetUpTest, EndsOnceEverythingIsOpenAndBeforeTheScreen) {
  for (const bool remoteRun : {false, true}) {
    for (const bool fails : {false, true}) {
      SCOPED_TRACE(std::string(remoteRun ? "remote" : "local") +
                   (fails ? ", failing" : ""));
      FakeIo fake;
      fake.files.files[kUsers] = userRecord("JOHN SMITH\0"s);
      fake.files.files[kDrop] =
          dropFile("25", "Y", remoteRun ? "1" : "0", "2400", "0");
      fake.files.files["D:\\DISP\\25.ANS"] = "one\r\n";
      RecordingSetUp setUp(fake, fails);
      // A copy takes the hook, and `fake.io` itself stays without one.
      DoorIo io = fake.io;
      io.setUp = &setUp;
      EXPECT_EQ(runDoor(io, kCommand), 0);
      EXPECT_EQ(setUp.calls, 1);
      EXPECT_EQ(setUp.openFiles, 1) << "the display file alone";
      EXPECT_EQ(setUp.shown, "");
      EXPECT_EQ(setUp.sent, "");
      if (remoteRun) {
        EXPECT_EQ(setUp.linkEvents,
                  (std::vector<std::string>{"open 1 2400 0", "watch 2"}));
        EXPECT_EQ(fake.link.events.back(), "close");
      }
      EXPECT_EQ(fake.files.openCount, 0);
      EXPECT_EQ(fake.screen.out, fails ? "" : "one\n");
      // A failing set-up leaves both outputs empty, and a local run sends nothing in either case.
      EXPECT_EQ(fake.link.sent, remoteRun && !fails ? "one\n\r" : "");
    }
  }
}

// A run that ends before it is set up never says it is.
TEST_F(DoorTest, ARunThatEndsEarlyIsNeverSetUp) {
  local();  // and no display file
  RecordingSetUp setUp(fake, false);
  DoorIo io = fake.io;
  io.setUp = &setUp;
  EXPECT_EQ(runDoor(io, kCommand), 0);
  EXPECT_EQ(setUp.calls, 0);
}

TEST_F(DoorTest, LocalInputEndingDuringAPauseEndsTheRun) {
  local();
  fake.files.files["D:\\DISP\\25.ANS"] = "one@PAUSE@\r\nnever\r\n";
  EXPECT_EQ(run(), 0);
  // With no key to read, the input is at its end in the pause. The run ends right after the
  // prompt, without a line end or the second line.
  EXPECT_EQ(fake.screen.out, "one \nPress any key to continue!");
}

// Files whose display file is found by the choice but is gone when the
// door opens it.
class VanishingDisplay : public FakeFiles {
 public:
  // Only the open is overridden, so the search still finds the file. The request is noted before
  // the throw, which lets the test see that the run got this far.
  std::unique_ptr<InputFile> openRead(std::string_view path) override {
    if (path == "D:\\DISP\\25.ANS") {
      requests.push_back("open " + std::string(path));
      throw Failure("no such file");
    }
    return FakeFiles::openRead(path);
  }
};

// The window between the choice and the open cannot be hit on purpose with
// the real binary: the display file is found, then fails to open. Every
// file is closed, nothing is shown or sent, and a port that was opened is
// put back.
TEST(DoorDriverFaultTest, DisplayFileVanishingBetweenChoiceAndOpen) {
  for (const bool remote : {false, true}) {
    SCOPED_TRACE(remote ? "remote" : "local");
    {
      FakeScreen screen;
      FakeKeyboard keyboard;
      FakeClock clock;
      VanishingDisplay files;
      FakeLink link{clock};
      DoorIo io{screen, keyboard, clock, files, link};
      files.files["C:\\BBS\\ZARNEX.SYS"] =
          dropFile("25", "Y", remote ? "1" : "0", "2400", "0");
      files.files["C:\\BBS\\MWORK\\USERS.DAT"] = userFile(25, "JOHN SMITH");
      files.files["D:\\DISP\\25.ANS"] = "never shown\r\n";
      int openAtRest = -1;
      clock.onRest = [&] { openAtRest = files.openCount; };
      EXPECT_EQ(runDoor(io, "C:\\BBS D:\\DISP"), 0);
      EXPECT_EQ(files.requests.back(), "open D:\\DISP\\25.ANS");
      EXPECT_EQ(screen.out, "");
      EXPECT_EQ(link.sent, "");
      EXPECT_EQ(files.openCount, 0) << "every file is closed";
      // Holds both for -1, when the clock never rested, and for 0, when it rested with every file
      // closed.
      EXPECT_TRUE(openAtRest <= 0) << "files are closed before any wait";
      EXPECT_TRUE(files.created.empty());
      if (remote) {
        const std::vector<std::string> events{"open 1 2400 0", "watch 2",
                                              "close"};
        EXPECT_EQ(link.events, events) << "the port is opened and put back";
      } else {
        EXPECT_TRUE(link.events.empty());
      }
    }
  }
}

}  // namespace
}  // namespace doorman::test
