// The real binary in remote runs, with a pseudo-terminal pair made here as
// the serial port: the door opens the slave, the test plays the caller on
// the master.
#include <signal.h>

#include <gtest/gtest.h>

#include "support/door_fixture.h"
#include "support/fault_checks.h"

namespace doorman::test {
namespace {

using namespace std::string_literals;

struct RemoteRunTest : ::testing::Test {
  DoorFixture door;
  PtyPair pty;
  termios before{};

  void SetUp() override {
    // A speed high enough that the drain wait is the bare one second.
    door.drop(dropFile("25", "Y", "1", kFastSpeed, "0"));
    door.users(userFile(25, "JOHN SMITH", "JS"));
    before = pty.settings();
  }
  std::unique_ptr<DoorProcess> start() {
    RunOptions options;
    options.args = door.args;
    options.env = door.env();
    options.env.push_back("DOORMAN_COM1=" + pty.slavePath());
    options.inputOpen = true;
    return std::make_unique<DoorProcess>(options);
  }
};

TEST_F(RemoteRunTest, CallerGetsEachLineWithLfCrAndSettingsComeBack) {
  // The pseudo-terminal starts cooked: output processing would turn each LF
  // into CR LF if the door did not make the line raw.
  ASSERT_TRUE(before.c_oflag & OPOST);
  const std::string file = "Hello @USER@\r\n\x1b[1mart\0\xff\r\n\r\nend"s +
                           "\x1A" "trailer";
  door.display("25.ans", file);
  auto door_ = start();
  const std::string expected =
      "Hello JOHN SMITH \n\r\x1b[1mart\xff\n\r\n\rend\n\r";
  EXPECT_EQ(pty.read(expected.size()), expected);
  RunResult r = door_->wait();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Hello JOHN SMITH \r\n\x1b[1mart\xff\r\n\r\nend\r\n");
  EXPECT_EQ(pty.read(1, 100), "") << "nothing after the last line";
  EXPECT_TRUE(sameSettings(pty.settings(), before));
}

TEST_F(RemoteRunTest, AFullLengthLineWithAnAtEndsTheDisplay) {
  door.display("25.ans", "before\r\n@@" + std::string(32765, 'z') +
                             "\r\nafter\r\n");
  auto process = start();
  EXPECT_EQ(pty.read(100, 1500), "before\n\r");
  RunResult r = process->wait();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "before\r\n");
  EXPECT_TRUE(sameSettings(pty.settings(), before));
}

TEST_F(RemoteRunTest, APauseWaitsForTheCallersKey) {
  door.display("25.ans", "one@MORE@\r\ntwo\r\n");
  auto process = start();
  const std::string first = "one \n\rPress any key to continue!";
  EXPECT_EQ(pty.read(first.size()), first);
  EXPECT_EQ(pty.read(1, 300), "") << "the door waits for the key";
  pty.write("k");
  EXPECT_EQ(pty.read(7), "\n\rtwo\n\r");
  RunResult r = process->wait();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "one \r\ntwo\r\n") << "the remote prompt is not shown";
  EXPECT_TRUE(sameSettings(pty.settings(), before));
}

// On a device opened by its path, as on every other kind of line
// (link_kinds_e2e_test.cpp), the pause runs in the sandbox, and the line
// is put back from inside it.
TEST_F(RemoteRunTest, ThePauseRunsInTheSandbox) {
  door.display("25.ans", "one@MORE@\r\ntwo\r\n");
  auto process = start();
  const std::string first = "one \n\rPress any key to continue!";
  EXPECT_EQ(pty.read(first.size()), first);
#ifdef DOORMAN_SANDBOX_OFF
  EXPECT_EQ(processStatus(process->pid(), "Seccomp"), "0");
#else
  EXPECT_EQ(processStatus(process->pid(), "NoNewPrivs"), "1");
  EXPECT_EQ(processStatus(process->pid(), "Seccomp"), "2");
#endif
  pty.write("k");
  EXPECT_EQ(pty.read(7), "\n\rtwo\n\r");
  EXPECT_EQ(process->wait().status, 0);
  EXPECT_TRUE(sameSettings(pty.settings(), before));
}

TEST_F(RemoteRunTest, APauseWithoutAKeyEndsAfterItsThirtySeconds) {
  // The door rests seconds at a time while it waits; the pause still ends
  // at its limit, not at the next look at the clock.
  door.display("25.ans", "one@MORE@\r\ntwo\r\n");
  auto process = start();
  const std::string first = "one \n\rPress any key to continue!";
  EXPECT_EQ(pty.read(first.size()), first);
  const double prompted = secondsNow();
  EXPECT_EQ(pty.read(7, 40000), "\n\rtwo\n\r");
  const double waited = secondsNow() - prompted;
  EXPECT_GE(waited, 30.0 - 0.1) << "a tick early at most";
  EXPECT_LT(waited, 31.0);
  EXPECT_EQ(process->wait().status, 0);
}

TEST_F(RemoteRunTest, KeysTypedDuringTheDisplayEndLaterPauses) {
  // Far more than the pseudo-terminal buffers: the door is still sending
  // when the keys come.
  std::string art;
  for (int i = 0; i < 100; ++i) art += std::string(3000, 'x') + "\r\n";
  door.display("25.ans", art + "@MORE@\r\n@MORE@\r\nend\r\n");
  auto process = start();
  std::string got = pty.read(100);
  pty.write("ab");
  std::string expected;
  for (int i = 0; i < 100; ++i) expected += std::string(3000, 'x') + "\n\r";
  expected +=
      " \n\rPress any key to continue!\n\r"
      " \n\rPress any key to continue!\n\rend\n\r";
  got += pty.read(expected.size() - got.size());
  EXPECT_EQ(got, expected);
  EXPECT_EQ(process->wait().status, 0);
}

TEST_F(RemoteRunTest, HangUpMidDisplayEndsTheRun) {
  std::string file;
  for (int i = 0; i < 20000; ++i) file += "line " + std::to_string(i) + "\r\n";
  door.display("25.ans", file);
  auto process = start();
  EXPECT_EQ(pty.read(1000).size(), 1000u);
  pty.hangUp();
  RunResult r = process->wait(20000);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.signal, 0);
  EXPECT_LT(r.out.size(), file.size()) << "the rest is neither shown nor sent";
}

TEST_F(RemoteRunTest, NoDeviceMeansNoCarrier) {
  door.display("25.ans", "one\r\ntwo\r\n");
  RunOptions options;
  options.args = door.args;
  options.env = door.env();
  options.env.push_back("DOORMAN_COM1=" + door.root.path() + "/no-such-port");
  RunResult r = runDoorman(options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "one\r\n") << "the first line shows, then its send fails";
}

}  // namespace
}  // namespace doorman::test
