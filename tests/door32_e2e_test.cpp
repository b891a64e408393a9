// The real binary on a host that writes only DOOR32.SYS: there is no user
// file in the tree, and the caller's names come from the drop file.
#include <fcntl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/descriptor_io.h"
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

TEST_F(Door32RunTest, CommType0WithoutDoormanCom1IsALocalCaller) {
  door.door32(Door32Lines{.commType = "0", .handle = "-1"}.file());
  const auto before = door.snapshot();
  RunResult r = door.run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kExpanded + "\r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(door.snapshot(), before) << "no user file is created";
}

// Hosts that pass no usable handle write -1 and let the sysop name the
// line; the handle must still be a number. Hosts that relay the caller
// themselves may write comm type 0 (local) for a remote caller: with
// DOORMAN_COM1 set, that is a remote caller on the line it names too.
TEST_F(Door32RunTest, ARemoteCallerOnTheLineThatDoormanCom1Names) {
  for (const std::string commType : {"2", "0"}) {
    for (const std::string baud : {"115200", "0"}) {
      SCOPED_TRACE("comm type " + commType + ", baud " + baud);
      PtyPair pty;
      const termios before = pty.settings();
      door.door32(
          Door32Lines{.commType = commType, .handle = "-1", .baud = baud}
              .file());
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

// As a host that forks the door on the caller's pseudo-terminal does: the
// door's descriptors 0, 1 and 2 are the slave, cooked, the door is its
// session leader, and door32.sys (comm type 2, no handle) lies in the
// node's own directory.
TEST_F(Door32RunTest, AHostThatGivesTheDoorTheCallersTerminal) {
  PtyPair pty;
  const int slave = pty.openSlave();
  const termios before = pty.settings();
  door.door32(Door32Lines{.handle = "-1"}.file("\r\n"), "srv/bbs/node3");
  door.display("25.ans", kTokens + "@MORE@\r\nend\r\n");
  RunOptions options;
  options.args = {door.root.path() + "/srv/bbs/node3", door.displayDir()};
  options.env = door.env();
  options.env.push_back("DOORMAN_COM1=stdio");
  options.env.push_back("TERM=xterm");
  options.inherit = {{0, slave}, {1, slave}, {2, slave}};
  options.sessionLeader = true;
  DoorProcess process(options);
  const std::string first = kExpanded + "\n\rPress any key to continue!";
  EXPECT_EQ(pty.read(first.size()), first);
  pty.write("k");
  EXPECT_EQ(pty.read(7), "\n\rend\n\r");
  RunResult r = process.wait(20000);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(pty.read(1, 200), "") << "the screen writes nothing of its own";
  EXPECT_TRUE(sameSettings(pty.settings(), before));
}

// The caller's socket as the door's descriptor 3, named only by line 2:
// with comm type 2 the bytes on it are telnet.
TEST_F(Door32RunTest, TheSocketThatLine2Names) {
  door.display("25.ans", "x\xffy@MORE@\r\nend\r\n");
  for (const bool telnet : {false, true}) {
    SCOPED_TRACE(telnet ? "comm type 2" : "comm type 1");
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    const int caller = sv[0];
    const int line = sv[1];
    const int flags = ::fcntl(line, F_GETFL);
    door.door32(
        Door32Lines{.commType = telnet ? "2" : "1", .handle = "3"}.file());
    RunOptions options;
    options.args = door.args;
    options.env = door.env();
    options.inherit = {{3, line}};
    DoorProcess process(options);
    const std::string first = std::string("x\xff") + (telnet ? "\xff" : "") +
                              "y \n\rPress any key to continue!";
    EXPECT_EQ(readSome(caller, first.size(), 3000), first);
    if (telnet) {
      writeAll(caller, "\xff\xfd\x01");  // DO ECHO: no key
      EXPECT_EQ(readSome(caller, 1, 300), "") << "the pause goes on";
    }
    writeAll(caller, "k");
    EXPECT_EQ(readSome(caller, 7, 3000), "\n\rend\n\r");
    RunResult r = process.wait(20000);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(::fcntl(line, F_GETFL), flags) << "the host's file flags";
    ::close(caller);
    ::close(line);
  }
}

// A handle the door cannot use is a line without carrier: the first line
// shows, its send fails, and the run ends quietly (at once: baud 0).
TEST_F(Door32RunTest, AHandleThatIsNoLineHasNoCarrier) {
  door.display("25.ans", "one\r\ntwo\r\n");
  for (const std::string handle : {"-1", "0", "1", "2", "99"}) {
    door.door32(
        Door32Lines{.commType = "1", .handle = handle, .baud = "0"}.file());
    RunOptions options;
    options.args = door.args;
    options.env = door.env();
    RunResult r = runDoorman(options);
    EXPECT_EQ(r.status, 0) << handle;
    EXPECT_EQ(r.out, "one\r\n") << handle;
  }
}

}  // namespace
}  // namespace doorman::test
