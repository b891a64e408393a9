// Whole runs of the door on fakes with DOOR32.SYS as the drop file: the
// display file chosen, the names shown, the line asked for, and silence
// when the file is bad.
#include <gtest/gtest.h>

#include "door/door_driver.h"
#include "support/fakes.h"

namespace doorman::test {
namespace {

const std::string kDoor32 = "C:\\BBS\\DOOR32.SYS";
const std::string kZarnex = "C:\\BBS\\ZARNEX.SYS";
// Two directories parted by a blank. Neither ends in a backslash, so the door has to add one
// before it joins a file name.
const std::string kCommand = "C:\\BBS D:\\DISP";
const RunSettings kDoor32Run{DropFileKind::kDoor32};
// The second member stands for a named port 1. It turns a local caller into a remote one, but a
// telnet caller keeps the line from the file.
const RunSettings kPort1Named{DropFileKind::kDoor32, true};
// The caller's names as the display files print them, each closed by a bar: user, first, last,
// alias. The date code comes after the last bar and is empty with DOOR32.SYS.
const std::string kJohn = "JOHN SMITH|JOHN |SMITH|JS|";

// Each display file says which one it is, then the caller's names.
void storeDisplays(FakeFiles& files) {
  // All four candidates exist for both records, so the file shown depends on the record and the
  // emulation, not on which files happen to be there.
  for (const std::string record : {"25", "7"}) {
    for (const std::string extension : {".RIP", ".ANS", "", ".BBS"}) {
      files.files["D:\\DISP\\" + record + extension] =
          record + extension +
          " [@USER@|@FIRST@|@LAST@|@ALIAS@|@SUBSCRIPTIONDATE@]\r\n";
    }
  }
}

TEST(Door32RunTest, TableOfFiles) {
  // Each case gives the text of DOOR32.SYS and what the run must leave behind. The defaults
  // describe a local run for the usual caller, so short cases name only the display file.
  struct Case {
    const char* name;
    std::string file;
    std::string shown;  // the display file; empty: the run ends silently
    std::string names = kJohn;
    std::string open = "";  // the link's open; empty: a local run
    // True when the run must wait for the line to empty. A baud of 0 still opens the link and
    // shows the file, but without a wait.
    bool drains = false;
    RunSettings settings = kDoor32Run;
  } cases[] = {
      {"telnet, CR LF", Door32Lines{}.file("\r\n"), "25.ANS", kJohn,
       "open 1 115200 0 fd:5,telnet", true},
      {"telnet, LF", Door32Lines{}.file("\n"), "25.ANS", kJohn,
       "open 1 115200 0 fd:5,telnet", true},
      {"serial, CR", Door32Lines{.commType = "1", .handle = "9"}.file("\r"),
       "25.ANS", kJohn, "open 1 115200 0 fd:9", true},
      {"no handle", Door32Lines{.handle = "-1"}.file(), "25.ANS", kJohn,
       "open 1 115200 0 fd:-1,telnet", true},
      {"baud 0: rate left alone, no drain wait",
       Door32Lines{.baud = "0"}.file("\n"), "25.ANS", kJohn,
       "open 1 0 0 fd:5,telnet", false},
      {"baud 0, serial", Door32Lines{.commType = "1", .baud = "0"}.file(),
       "25.ANS", kJohn, "open 1 0 0 fd:5", false},
      {"local", Door32Lines{.commType = "0"}.file("\n"), "25.ANS"},
      // DOORMAN_COM1 set: the sysop's line, whatever line 1 says.
      {"local, port 1 named: remote",
       Door32Lines{.commType = "0", .handle = "-1"}.file("\n"), "25.ANS",
       kJohn, "open 1 115200 0", true, kPort1Named},
      {"local, port 1 named, handle not a number",
       Door32Lines{.commType = "0", .handle = "none"}.file(), "25.ANS", kJohn,
       "open 1 115200 0", true, kPort1Named},
      {"local, port 1 named, baud 0: no drain wait",
       Door32Lines{.commType = "0", .baud = "0"}.file(), "25.ANS", kJohn,
       "open 1 0 0", false, kPort1Named},
      {"telnet, port 1 named", Door32Lines{}.file(), "25.ANS", kJohn,
       "open 1 115200 0 fd:5,telnet", true, kPort1Named},
      {"local, port 1 named, bad comm type", Door32Lines{.commType = "3"}.file(),
       "", kJohn, "", false, kPort1Named},
      {"local, handle not a number",
       Door32Lines{.commType = "0", .handle = "none"}.file(), "25.ANS"},
      {"local, baud 0", Door32Lines{.commType = "0", .baud = "0"}.file(),
       "25.ANS"},
      {"ASCII", Door32Lines{.commType = "0", .emulation = "0"}.file(), "25"},
      {"ANSI", Door32Lines{.commType = "0", .emulation = "1"}.file(),
       "25.ANS"},
      {"Avatar", Door32Lines{.commType = "0", .emulation = "2"}.file(),
       "25.ANS"},
      {"RIP", Door32Lines{.commType = "0", .emulation = "3"}.file(),
       "25.RIP"},
      {"full", Door32Lines{.commType = "0", .emulation = "4"}.file(),
       "25.ANS"},
      {"record 7", Door32Lines{.commType = "0", .record = "7"}.file(), "7.ANS"},
      {"one-word name",
       Door32Lines{.commType = "0", .realName = "SYSOP", .alias = ""}.file(),
       "25.ANS", "SYSOP||SYSOP||"},
      {"names as they stand",
       Door32Lines{.commType = "0", .realName = " MARY ANN ",
                   .alias = "  x  "}
           .file(),
       "25.ANS", " MARY ANN | |MARY ANN |  x  |"},
      {"no line 11",
       "0\n\n115200\nHost\n25\nJOHN SMITH\nJS\n10\n60\n1\n", "25.ANS"},
      {"short file", "0\n\n115200\nHost\n25\nJOHN SMITH\nJS\n10\n60\n", ""},
      {"empty file", "", ""},
      {"comm type 3", Door32Lines{.commType = "3"}.file(), ""},
      {"comm type with a tab", Door32Lines{.commType = "2\t"}.file(), ""},
      {"handle missing", Door32Lines{.handle = ""}.file(), ""},
      {"handle with a sign", Door32Lines{.handle = "+5"}.file(), ""},
      {"handle out of range", Door32Lines{.handle = "4294967301"}.file(), ""},
      {"baud negative", Door32Lines{.baud = "-1"}.file(), ""},
      {"baud out of range", Door32Lines{.baud = "2147483648"}.file(), ""},
      {"record 0", Door32Lines{.record = "0"}.file(), ""},
      {"record 32768", Door32Lines{.record = "32768"}.file(), ""},
      {"record not a number", Door32Lines{.record = "25a"}.file(), ""},
      {"emulation 5", Door32Lines{.emulation = "5"}.file(), ""},
      {"emulation missing", Door32Lines{.emulation = ""}.file(), ""},
  };
  // Port 1 being named changes only where a local caller goes. The handle line stays unread for
  // comm type 0, so "none" passes, while comm type 3 still ends the run.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeIo fake;
    // The file is stored even when its text is empty, so that case tests a file of no bytes, not a
    // missing one.
    fake.files.files[kDoor32] = c.file;
    // The user file's directory exists but holds no USERS.DAT. The checks below want it neither
    // asked for nor created, as the names come from DOOR32.SYS alone.
    fake.files.directories.insert("C:\\BBS\\MWORK\\");
    storeDisplays(fake.files);
    // The result is 0 for bad files too, so success and silence can be told apart only by the
    // screen and the link.
    EXPECT_EQ(runDoor(fake.io, kCommand, c.settings), 0);
    for (const auto& request : fake.files.requests) {
      EXPECT_EQ(request.find("USERS.DAT"), std::string::npos) << request;
      EXPECT_EQ(request.find("ZARNEX.SYS"), std::string::npos) << request;
    }
    EXPECT_TRUE(fake.files.created.empty());
    EXPECT_EQ(fake.files.openCount, 0);
    // Checked in both directions: a wait where none is due fails as well.
    EXPECT_EQ(fake.clock.rests > 0, c.drains);
    if (c.shown.empty()) {
      EXPECT_EQ(fake.screen.out, "");
      EXPECT_EQ(fake.link.sent, "");
      // A bad file is found out before the link is opened, so there is not even a close.
      EXPECT_TRUE(fake.link.events.empty());
      continue;
    }
    // The stored line ends at the bracket, but the door puts a blank after it, hence the one at
    // the end here.
    const std::string line = c.shown + " [" + c.names + "] ";
    EXPECT_EQ(fake.screen.out, line + "\n");
    if (c.open.empty()) {
      EXPECT_TRUE(fake.link.events.empty());
      EXPECT_TRUE(fake.screen.needed);
    } else {
      // The exact list also fixes the order: the port is opened first and closed last, with
      // nothing after it.
      const std::vector<std::string> events{c.open, "watch 2", "close"};
      EXPECT_EQ(fake.link.events, events);
      // The same line ends in LF on the screen but in LF CR on the link.
      EXPECT_EQ(fake.link.sent, line + "\n\r");
    }
  }
}

TEST(Door32RunTest, TheDrainWaitFollowsTheBaudRate) {
  FakeIo fake;
  // 12,000 bytes at 2400: 51 seconds.
  fake.files.files[kDoor32] = Door32Lines{.baud = "2400"}.file();
  // The two bytes of the line end count too: 11998 + 2 = 12000. Then 12000 x 10 / 2400 = 50, and 1
  // more makes 51.
  fake.files.files["D:\\DISP\\25.ANS"] = std::string(11998, 'x') + "\r\n";
  const float start = fake.clock.now();
  EXPECT_EQ(runDoor(fake.io, kCommand, kDoor32Run), 0);
  const float waited = fake.link.closedAt - start;
  EXPECT_GE(waited, 51.0f);
  // The fake clock moves in ticks, so the wait may overshoot by less than one tick.
  EXPECT_LT(waited, 51.0f + FakeClock::kTick);
}

TEST(Door32RunTest, AnUnknownDropFileEndsTheRunBeforeAnyFile) {
  FakeIo fake;
  fake.files.files[kDoor32] = Door32Lines{}.file();
  // Both drop files are good and the display files exist, so only the unknown kind can be what
  // keeps the run silent.
  fake.files.files[kZarnex] = dropFile("25", "Y", "1", "2400", "0");
  storeDisplays(fake.files);
  EXPECT_EQ(runDoor(fake.io, kCommand, {DropFileKind::kUnknown}), 0);
  EXPECT_TRUE(fake.files.requests.empty());
  EXPECT_TRUE(fake.link.events.empty());
  EXPECT_EQ(fake.screen.out, "");
}

TEST(Door32RunTest, ZarnexModeIgnoresADoor32File) {
  FakeIo fake;
  // Record 7 here and 25 in ZARNEX.SYS make the two tell apart: had this file been read, 7.ANS
  // would be shown.
  fake.files.files[kDoor32] = Door32Lines{.record = "7"}.file();
  fake.files.files[kZarnex] = dropFile("25", "Y", "0", "2400", "0");
  fake.files.files["C:\\BBS\\MWORK\\USERS.DAT"] = userFile(25, "ANN LEE", "AL");
  storeDisplays(fake.files);
  EXPECT_EQ(runDoor(fake.io, kCommand, {DropFileKind::kZarnex}), 0);
  // The date from the user file carries a NUL, which reaches the screen like other bytes. It is
  // added as a string of its own because a literal would end there.
  EXPECT_EQ(fake.screen.out, "25.ANS [ANN LEE|ANN |LEE|AL|12/24/93"
                             + std::string(1, '\0') + "] \n");
}

}  // namespace
}  // namespace doorman::test
