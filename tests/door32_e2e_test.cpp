// The real binary on a host that writes only DOOR32.SYS: there is no user
// file in the tree, and the caller's names come from the drop file.
#include <signal.h>
#include <termios.h>

#include <gtest/gtest.h>

#include "support/door_fixture.h"

namespace doorman::test {
namespace {

// The display line, and what it becomes for JOHN SMITH alias JS.
const std::string kTokens =
    "[@USER@|@FIRST@|@LAST@|@ALIAS@|@SUBSCRIPTIONDATE@]";
const std::string kExpanded = "[JOHN SMITH|JOHN |SMITH|JS|] ";

struct Door32RunTest : ::testing::Test {
  DoorFixture door;
  void SetUp() override { door.display("25.ans", kTokens + "\r\n"); }
};

TEST_F(Door32RunTest, ALocalCallerIsLocalEvenWithAPortNamed) {
  PtyPair pty;
  door.door32(Door32Lines{.commType = "0", .handle = "-1"}.file());
  const auto before = door.snapshot();
  RunResult r = door.run("", {"DOORMAN_COM1=" + pty.slavePath()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kExpanded + "\r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(pty.read(1, 200), "") << "the port is never opened";
  EXPECT_EQ(door.snapshot(), before) << "no user file is created";
}

// Hosts that pass no usable handle write -1 and let the sysop name the
// line; the handle must still be a number.
TEST_F(Door32RunTest, ARemoteCallerOnTheLineThatDoormanCom1Names) {
  for (const std::string baud : {"115200", "0"}) {
    SCOPED_TRACE("baud " + baud);
    PtyPair pty;
    const termios before = pty.settings();
    door.door32(Door32Lines{.handle = "-1", .baud = baud}.file());
    door.display("25.ans", kTokens + "@MORE@\r\nend\r\n");
    RunOptions options;
    options.args = door.args;
    options.env = door.env();
    options.env.push_back("DOORMAN_COM1=" + pty.slavePath());
    options.inputOpen = true;
    DoorProcess process(options);
    const std::string first = kExpanded + "\n\rPress any key to continue!";
    EXPECT_EQ(pty.read(first.size()), first);
    const termios during = pty.settings();
    EXPECT_FALSE(during.c_oflag & OPOST) << "the line is raw";
    if (baud == "0") {
      EXPECT_EQ(cfgetospeed(&during), cfgetospeed(&before))
          << "an unknown speed leaves the rate alone";
    } else {
      EXPECT_EQ(cfgetospeed(&during), static_cast<speed_t>(B115200));
    }
    pty.write("k");
    EXPECT_EQ(pty.read(7), "\n\rend\n\r");
    RunResult r = process.wait(20000);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kExpanded + "\r\nend\r\n");
    EXPECT_TRUE(sameSettings(pty.settings(), before));
  }
}

TEST_F(Door32RunTest, BaudZeroMeansNoDrainWait) {
  // 400 KB at 2400 would be a drain wait of half an hour.
  std::string big;
  for (int i = 0; i < 5000; ++i) big += std::string(78, 'x') + "\r\n";
  door.display("25.ans", big);
  PtyPair pty;
  door.door32(Door32Lines{.baud = "0"}.file());
  RunOptions options;
  options.args = door.args;
  options.env = door.env();
  options.env.push_back("DOORMAN_COM1=" + pty.slavePath());
  DoorProcess process(options);
  EXPECT_EQ(pty.read(5000 * 80).size(), 5000u * 80u);
  RunResult r = process.wait(10000);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.signal, 0) << "the door ended by itself, without a wait";
}

// As a host that keeps a directory per node writes it: door32.sys in lower
// case with CR LF, in a directory given on the command line as a host
// path, which the door upper-cases.
TEST_F(Door32RunTest, FoundInANodeDirectoryWhateverItsCase) {
  door.door32(Door32Lines{.commType = "0"}.file("\r\n"), "srv/bbs/node3");
  door.args = {door.root.path() + "/srv/bbs/node3",
               door.root.path() + "/d/disp"};
  RunResult r = door.run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kExpanded + "\r\n");
}

TEST_F(Door32RunTest, TheDropFileSettingIsMatchedWithoutCase) {
  door.door32(Door32Lines{.commType = "0", .realName = "ANN LEE"}.file());
  door.drop(dropFile("25", "Y", "0", "2400", "0"));
  door.users(userFile(25, "JOHN SMITH", "JS"));
  door.dropFileSetting = "door32.Sys";
  EXPECT_EQ(door.run().out, "[ANN LEE|ANN |LEE|JS|] \r\n");
  door.dropFileSetting = "zarnex.sys";
  EXPECT_EQ(door.run().out, "[JOHN SMITH|JOHN |SMITH|JS|12/24/93" +
                                std::string(1, '\0') + "] \r\n");
}

}  // namespace
}  // namespace doorman::test
