// The bundled example's screen as the caller of a DOOR32.SYS host gets it
// from this door, on a telnet socket (comm type 2) and on a terminal line
// (comm type 1): the golden file that the Windows door is held to as well
// (tests/win32/host/door32_wine_e2e_test.cpp), so that both send the same
// bytes. Run with DOORMAN_UPDATE_GOLDEN=1 to write it afresh after a
// deliberate change.
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "support/caller.h"
#include "support/door_fixture.h"
#include "support/example_caller.h"

namespace doorman::test {
namespace {

RunOptions exampleRun(DoorFixture& door, const std::string& commType) {
  door.door32(exampleCaller(commType, "3").file());
  door.display("1.ans", exampleDisplay());
  RunOptions options;
  options.args = door.args;
  options.env = door.env();
  options.inputOpen = true;
  return options;
}

TEST(ExampleCaller, OnATerminalLineCommType1) {
  DoorFixture door;
  PtyPair pty;
  RunOptions options = exampleRun(door, "1");
  options.inherit = {{3, pty.openSlave()}};
  DoorProcess process(options);
  const std::string got = answerEveryPause(process, pty);
  EXPECT_EQ(process.wait().status, 0);
  if (std::getenv("DOORMAN_UPDATE_GOLDEN")) {
    std::ofstream(exampleScreenPath(), std::ios::binary) << got;
  }
  EXPECT_EQ(got, exampleScreen()) << "golden file " << exampleScreenPath();
}

TEST(ExampleCaller, OnATelnetSocketCommType2) {
  ::signal(SIGPIPE, SIG_IGN);
  DoorFixture door;
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  RunOptions options = exampleRun(door, "2");
  options.inherit = {{3, sv[1]}};
  DoorProcess process(options);
  ::close(sv[1]);
  EXPECT_EQ(answerEveryPause(process, sv[0]), withTelnet(exampleScreen()));
  EXPECT_EQ(process.wait().status, 0);
  ::close(sv[0]);
}

}  // namespace
}  // namespace doorman::test
