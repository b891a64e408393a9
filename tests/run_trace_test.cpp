// What an observer is told of a run on fakes: the steps in order, where each
// drop-file read started, the tokens of each line, and how the run ended.
#include "door/run_trace.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "door/door_driver.h"
#include "door/failure.h"
#include "support/fakes.h"

namespace doorman::test {
namespace {

using namespace std::string_literals;

// Runs the door in memory on fakes and checks what the trace handed to it has collected. A test
// first fills in the fake files, link or clock, then calls run(), and only then reads the trace
// and the summary stored in it. The tests go from the steps of a good run, through the places
// where reads and tokens start, to the ways a run can end early. The last one calls runDoor
// directly, as it needs other settings and drop files.
const std::string kDisplay = "D:\\DISP\\25.ANS";

// One run on fakes, a remote caller on record 25 unless changed.
struct TracedRun {
  FakeIo fake;
  RunTrace trace;
  TracedRun() {
    // No display file is set up here; a run without one ends before the line is opened, so each
    // test adds its own.
    fake.files.files["C:\\BBS\\ZARNEX.SYS"] =
        dropFile("25", "Y", "1", "2400", "0");
    fake.files.files["C:\\BBS\\MWORK\\USERS.DAT"] =
        userFile(25, "JOHN SMITH", "JS");
  }
  const RunSummary& run() {
    runDoor(fake.io, "C:\\BBS D:\\DISP", {}, &trace);
    // Relies on runDoor filling in the summary however the run ends. The reference points into the
    // trace, so it is good only as long as this object.
    return *trace.summary;
  }
};

struct TraceTest : ::testing::Test, TracedRun {};

TEST_F(TraceTest, EachStepIsToldWithWhereItCameFrom) {
  fake.files.files[kDisplay] = "hi\r\n";
  const RunSummary& s = run();
  EXPECT_EQ(*trace.systemDir, "C:\\BBS\\");
  EXPECT_EQ(*trace.displayDir, "D:\\DISP\\");
  EXPECT_EQ(*trace.dropFile, "C:\\BBS\\ZARNEX.SYS");
  ASSERT_EQ(trace.dropReads.size(), 20u);
  const DropRead& port = trace.dropReads[11];
  EXPECT_EQ(port.name, "serial port");
  EXPECT_EQ(port.start.line, 12);
  EXPECT_EQ(port.value, "1");
  // Lines 1 to 11 are "25" and ten "x", each with CR LF.
  EXPECT_EQ(port.start.offset, 4u + 10 * 3);
  // The end lies past the line's CR LF: "1" and those two bytes move it from 34 to 37.
  EXPECT_EQ(port.end->offset, port.start.offset + 3);
  ASSERT_EQ(trace.namesTried.size(), 1u);
  EXPECT_EQ(trace.chosenDisplayFile(), "25.ANS");
  // User records are 256 bytes each and counted from 1, so record 25 starts after 24 others, at
  // 6144.
  EXPECT_EQ(trace.userPlace->offset, 24u * 256);
  EXPECT_EQ(trace.userPlace->bytesFound, 256u);
  EXPECT_EQ(trace.user->alias, "JS");
  EXPECT_EQ(trace.link->commPort, 1);
  EXPECT_EQ(*trace.drain->seconds, 1);
  EXPECT_EQ(s.result, RunEnding::kEnd);
  EXPECT_EQ(s.linesShown, 1);
  EXPECT_EQ(s.bytesSent, fake.link.sent.size());
}

TEST_F(TraceTest, ReadsSayWhereTheyStartWhateverTheLineEnds) {
  // An LF alone ends no line; a field read (ANSI, read 6) ends at a comma,
  // so the next read starts on the same line.
  std::string drop = dropFile("25", "Y,Z", "1", "2400", "0");
  drop.replace(drop.find("x\r\n"), 3, "c\nd\r\n");  // line 2
  fake.files.files["C:\\BBS\\ZARNEX.SYS"] = drop;
  fake.files.files[kDisplay] = "hi\r\n";
  run();
  EXPECT_EQ(trace.dropReads[1].start.line, 2);
  EXPECT_EQ(trace.dropReads[2].start.line, 3);
  EXPECT_EQ(trace.dropReads[5].value, "Y");
  EXPECT_EQ(trace.dropReads[6].start.line, 6);
  EXPECT_EQ(trace.dropReads[6].value, "Z");
  EXPECT_EQ(trace.dropReads[7].start.line, 7);
}

TEST_F(TraceTest, TokensAreNotedWithTheirLineAndColumn) {
  // "N" turns ANSI off for this caller, which is why the colour code is noted as dropped.
  fake.files.files["C:\\BBS\\ZARNEX.SYS"] = dropFile("25", "N", "1", "2400", "0");
  fake.files.files["D:\\DISP\\25"] = "a@X1Fb @NOPE@c\r\n@ kept\r\nx@MORE@\r\n";
  fake.link.incoming.push_back('k');
  run();
  struct Want {
    long line;
    std::size_t column;
    TokenNote note;
    std::string token;
  };
  // Columns count from 1 in the line as the file has it: "@NOPE@" is at 8 because the dropped
  // "@X1F" before it still takes columns 2 to 5. An unclosed "@" is kept when it starts the line;
  // after other text it ends the run, as the next test shows.
  const Want want[] = {
      {1, 2, TokenNote::kColourDropped, "@X1F"},
      {1, 8, TokenNote::kVanishes, "@NOPE@"},
      {2, 1, TokenNote::kUnclosedKept, "@ kept"},
      {3, 2, TokenNote::kPause, "@MORE@"},
  };
  // Stops the test on a wrong count, since the loop below indexes both lists.
  ASSERT_EQ(trace.tokens.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(trace.tokens[i].line, want[i].line) << i;
    EXPECT_EQ(trace.tokens[i].column, want[i].column) << i;
    EXPECT_EQ(trace.tokens[i].note, want[i].note) << i;
    EXPECT_EQ(trace.tokens[i].token, want[i].token) << i;
  }
}

TEST(TraceEndingTest, EachEndingIsToldWithItsLine) {
  struct Case {
    const char* name;
    std::function<void(TracedRun&)> setUp;
    RunEnding result;
    long line;
    long shown;
  };
  const Case cases[] = {
      {"an unclosed @ after text",
       [](TracedRun& t) { t.fake.files.files[kDisplay] = "ok\r\nme@x\r\n"; },
       RunEnding::kFailure, 2, 1},
      {"a line over the limit",
       [](TracedRun& t) {
         t.fake.files.files[kDisplay] = "ok\r\n" + std::string(40000, 'x');
       },
       RunEnding::kFailure, 2, 1},
      {"carrier lost in the second line",
       [](TracedRun& t) {
         t.fake.files.files[kDisplay] = "one\r\ntwo\r\n";
         // "one" with LF CR is 5 bytes, so a limit of 7 is reached inside the second line.
         t.fake.link.hangUpAfter = 7;
       },
       RunEnding::kCarrierLost, 2, 1},
      {"keyboard input ended at a local pause",
       [](TracedRun& t) {
         t.fake.files.files["C:\\BBS\\ZARNEX.SYS"] =
             dropFile("25", "Y", "0", "2400", "0");
         t.fake.files.files[kDisplay] = "one@MORE@\r\ntwo\r\n";
       },
       RunEnding::kInputEnded, 1, 1},
      {"a drop file that ends early",
       [](TracedRun& t) {
         t.fake.files.files["C:\\BBS\\ZARNEX.SYS"] = "25\r\n";
         t.fake.files.files[kDisplay] = "one\r\n";
       },
       RunEnding::kFailure, 0, 0},
      {"the host stops the drain wait",
       [](TracedRun& t) {
         t.fake.files.files[kDisplay] = "one\r\n";
         // The file has no pause, so the first rest comes in the drain wait after the display. One
         // line has been shown by then, but none is in progress, so the line is 0.
         t.fake.clock.onRest = [] { throw HostStop(); };
       },
       RunEnding::kStopped, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh object for each case, so that neither the fakes nor the trace carry anything over.
    TracedRun traced;
    c.setUp(traced);
    const RunSummary& s = traced.run();
    EXPECT_EQ(s.result, c.result);
    EXPECT_EQ(s.line, c.line);
    EXPECT_EQ(s.linesShown, c.shown);
    EXPECT_FALSE(s.reason.empty());
  }
}

// The port is the drop file's as soon as it is read, also for a run that
// ends before the line would open; none before.
TEST(TracePortTest, IsTheDropFilesOnceRead) {
  struct Case {
    const char* name;
    std::string zarnex;   // empty: DOOR32.SYS below
    std::string door32;
    RunSettings settings;
    std::optional<std::int16_t> port;
  };
  const RunSettings door32{DropFileKind::kDoor32};
  const RunSettings door32Named{DropFileKind::kDoor32, true};
  // The cut at 30 bytes falls before the port, which starts at offset 34, so no port is known. A
  // negative port counts as local and is told as 0. The named setting turns a local DOOR32.SYS
  // caller's port from 0 into 1.
  const Case cases[] = {
      {"ZARNEX.SYS port 2", dropFile("25", "Y", "2", "2400", "0"), "", {}, 2},
      {"ZARNEX.SYS port -3: local", dropFile("25", "Y", "-3", "2400", "0"), "",
       {}, 0},
      {"ZARNEX.SYS cut short", dropFile("25", "Y", "1", "2400", "0").substr(0, 30),
       "", {}, std::nullopt},
      {"DOOR32.SYS telnet", "", Door32Lines{}.file(), door32, 1},
      {"DOOR32.SYS local", "", Door32Lines{.commType = "0"}.file(), door32, 0},
      {"DOOR32.SYS local, DOORMAN_COM1 set", "",
       Door32Lines{.commType = "0"}.file(), door32Named, 1},
      {"DOOR32.SYS bad", "", Door32Lines{.baud = "x"}.file(), door32,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeIo fake;  // no display file: every run ends before the line
    if (!c.zarnex.empty()) fake.files.files["C:\\BBS\\ZARNEX.SYS"] = c.zarnex;
    if (!c.door32.empty()) fake.files.files["C:\\BBS\\DOOR32.SYS"] = c.door32;
    RunTrace trace;
    runDoor(fake.io, "C:\\BBS D:\\DISP", c.settings, &trace);
    // The line was never opened, so the port below can only come from the drop file and the
    // settings.
    EXPECT_FALSE(trace.link);
    EXPECT_EQ(trace.callerPort(), c.port);
  }
}

}  // namespace
}  // namespace doorman::test
